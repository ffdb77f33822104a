#pragma once
// Creates and owns shaders and programs, and reloads every shader file from disk on request, so
// edited shaders take effect without a restart. The n-th program was created together with the
// n-th vertex and the n-th fragment shader. Create, reload and destroy it with its context current.

#include "QuonOGL/src/OGLShader.h"
#include "QuonOGL/src/OGLShaderProgram.h"

#include <memory>
#include <string>
#include <vector>

class OGLShaderManager {
public:
    OGLShaderManager();

    // Always returns a program, unlinked when its files are missing or do not compile.
    OGLShaderProgram* createProgram(const std::string& vertexPath, const std::string& fragmentPath,
                                    bool compileAndLink);
    // Rereads and recompiles every shader that can be read, then relinks every program in
    // creation order; a shader that fails keeps its program on the last good executable.
    void reloadAll();

    int programCount() const { return static_cast<int>(programs_.size()); }
    // Empty when every program is linked; else how many are not and why the first is not. The
    // failures are reported as they happen, but the program draws on without them.
    std::string failure() const;
    // Room of the three owned lists before they double.
    int capacity() const { return capacity_; }

private:
    std::vector<std::unique_ptr<OGLVertexShader>> vertexShaders_;
    std::vector<std::unique_ptr<OGLFragmentShader>> fragmentShaders_;
    std::vector<std::unique_ptr<OGLShaderProgram>> programs_;
    int capacity_;
};
