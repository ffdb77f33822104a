/*
 * Reads, compiles and links GLSL shaders from files, reporting each failure through the library's
 * error output; createShaderProgram chains the other two and deletes every shader object it
 * compiles.
 */
#include "QuonOGL/src/GLSLFileHelpers.h"

#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/ShaderCompilation.h"

#include <vector>

bool readShaderFile(const std::string& path, std::string& text)
{
    if (readTextFile(path, text))
        return true;
    oglPrintError("Could not read shader \"%s\"", path.c_str());
    return false;
}

GLuint loadAndCompileShader(const std::string& path, GLenum type)
{
    std::string source, log;
    if (!readShaderFile(path, source))
        return 0;
    const GLuint shader = compiledShader(type, source, log);
    if (!shader) {
        oglPrintError("Error compiling shader:");
        oglPrintRaw(log.c_str());
    }
    return shader;
}

GLuint createShaderProgram(const std::string& vertexPath, const std::string& fragmentPath)
{
    std::vector<GLuint> shaders;
    const auto compile = [&shaders](const std::string& path, GLenum type) {
        const GLuint shader = loadAndCompileShader(path, type);
        if (shader)
            shaders.push_back(shader);
        return shader != 0;
    };
    GLuint program = 0;
    // The && short-circuit skips the fragment shader once the vertex shader fails; an empty
    // fragment path links a vertex-only program.
    if (compile(vertexPath, GL_VERTEX_SHADER) &&
        (fragmentPath.empty() || compile(fragmentPath, GL_FRAGMENT_SHADER))) {
        std::string log;
        program = linkedProgram({&shaders}, log);
        if (!program) {
            oglPrintError("Error linking shader:");
            oglPrintRaw(log.c_str());
        }
    }
    // The program keeps its executable; the shader objects are no longer needed.
    for (GLuint shader : shaders) {
        // Detaching needs a program; the shaders are deleted on every path, so a failed build
        // leaves no shader objects behind.
        if (program)
            glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    return program;
}
