#pragma once
// One vertex or fragment shader read from a file. The path is kept, so the shader can be read
// and compiled again while the program runs. The GL object belongs to the context that was
// current at construction.

#include <GL/glew.h>

#include <string>

class OGLShader {
public:
    enum Kind { Vertex = 0, Fragment = 1 };

    ~OGLShader();
    OGLShader(const OGLShader&) = delete;
    OGLShader& operator=(const OGLShader&) = delete;

    // Reads the whole file into the source; false (source kept) when it cannot be read.
    bool load();
    // Compiles the current source; on failure reports the file name and prints the compiler log.
    bool compile();
    // Passes the compiler log, when there is one, to the library's raw output.
    void printInfoLog() const;

    GLuint glObject() const { return shader_; }
    // A file was read (its text is the source).
    bool isLoaded() const { return !source_.empty(); }
    bool isCompiled() const { return compiled_; }
    const std::string& path() const { return path_; }
    // The last component of the path, as messages name the shader.
    const std::string& fileName() const { return fileName_; }

protected:
    // Creates the GL shader object, reads the file and, when asked and the read succeeded, compiles.
    OGLShader(Kind kind, const std::string& path, bool compileNow);

private:
    GLuint shader_ = 0;
    std::string source_;
    std::string path_;
    std::string fileName_;
    bool compiled_ = false;
};

class OGLVertexShader : public OGLShader {
public:
    OGLVertexShader(const std::string& path, bool compileNow) : OGLShader(Vertex, path, compileNow) {}
};

class OGLFragmentShader : public OGLShader {
public:
    OGLFragmentShader(const std::string& path, bool compileNow) : OGLShader(Fragment, path, compileNow) {}
};
