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
    bool compiled = true;
    for (const auto& [path, type] : {std::pair{&vertexPath, GLenum(GL_VERTEX_SHADER)},
                                     std::pair{&fragmentPath, GLenum(GL_FRAGMENT_SHADER)}}) {
        if (type == GL_FRAGMENT_SHADER && path->empty())
            continue;
        const GLuint shader = compiled ? loadAndCompileShader(*path, type) : 0;
        compiled = shader != 0;
        if (compiled)
            shaders.push_back(shader);
    }
    GLuint program = 0;
    if (compiled) {
        program = glCreateProgram();
        for (GLuint shader : shaders)
            glAttachShader(program, shader);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            oglPrintError("Error linking shader:");
            oglPrintRaw(programInfoLog(program).c_str());
            glDeleteProgram(program);
            program = 0;
        }
    }
    // The program keeps its executable; the shader objects are no longer needed.
    for (GLuint shader : shaders) {
        if (program)
            glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    return program;
}
