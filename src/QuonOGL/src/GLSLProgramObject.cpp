/*
 * Holds a program built in stages: attach compiles each file at once and collects the shader, link
 * joins them, and bind makes the program current. A failed attach sets a flag that keeps link from
 * running, so program_ stays 0 and isUsable is false. The uniform and texture setters look names
 * up in program_ but act on the program in use, so they belong between bind and unbind.
 */
#include "QuonOGL/src/GLSLProgramObject.h"

#include "QuonOGL/src/GLSLFileHelpers.h"
#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/ShaderCompilation.h"
#include "math/Preconditions.h"

GLSLProgramObject::~GLSLProgramObject()
{
    destroy();
}

GLuint GLSLProgramObject::compileShaderFile(const std::string& path, GLenum type)
{
    std::string source, log;
    // Names the missing file: the failure line that follows does not.
    if (!readShaderFile(path, source))
        return 0;
    const GLuint shader = compiledShader(type, source, log);
    if (!shader) {
        oglPrintError("Warning: \"%s\" shader not compiled successfully.", path.c_str());
        oglPrintRaw(log.c_str());
    }
    return shader;
}

void GLSLProgramObject::attach(const std::string& path, GLenum type, std::vector<GLuint>& shaders, const char* failure)
{
    const GLuint shader = compileShaderFile(path, type);
    // The shaders that did compile stay in their lists until destroy; only the flag records the
    // failure.
    if (!shader) {
        oglPrintError("%s", failure);
        attachFailed_ = true;
        return;
    }
    shaders.push_back(shader);
}

void GLSLProgramObject::attachVertexShader(const std::string& path)
{
    attach(path, GL_VERTEX_SHADER, vertexShaders_, "Error: Vertex shader failed to compile");
}

void GLSLProgramObject::attachFragmentShader(const std::string& path)
{
    attach(path, GL_FRAGMENT_SHADER, fragmentShaders_, "Error: Fragment shader failed to compile");
}

void GLSLProgramObject::link()
{
    if (attachFailed_)
        return;
    std::string log;
    // Vertex list first, then fragment list; on failure program_ stays 0.
    program_ = linkedProgram({&vertexShaders_, &fragmentShaders_}, log);
    if (!program_) {
        oglPrintError("Failed to link program:");
        oglPrintRaw(log.c_str());
    }
}

void GLSLProgramObject::bind() const
{
    glUseProgram(program_);
}

void GLSLProgramObject::unbind() const
{
    glUseProgram(0);
}

void GLSLProgramObject::setUniform(const std::string& name, const GLfloat* values, int count) const
{
    QUON_PRECONDITION(count >= 1 && count <= 4);
    // glGetUniformLocation gives −1 for a name the linked program does not use, and that name is
    // skipped.
    const GLint location = glGetUniformLocation(program_, name.c_str());
    if (location < 0)
        return;
    switch (count) {
    case 1: glUniform1fv(location, 1, values); break;
    case 2: glUniform2fv(location, 1, values); break;
    case 3: glUniform3fv(location, 1, values); break;
    case 4: glUniform4fv(location, 1, values); break;
    default: break;
    }
}

void GLSLProgramObject::setTextureUnit(const std::string& name, int unit) const
{
    GLint linked = GL_FALSE;
    // With program_ 0 the query is skipped and linked stays GL_FALSE, which leads to the report.
    if (program_)
        glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        oglPrintError("Error: setTextureUnit needs program to be linked.");
        return;
    }
    const GLint location = glGetUniformLocation(program_, name.c_str());
    if (location >= 0)
        glUniform1i(location, unit);
}

void GLSLProgramObject::bindTexture(GLenum target, const std::string& name, GLuint texture, int unit) const
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, texture);
    setTextureUnit(name, unit);
    // Unit 0 is made active again so later texture calls from other code do not land on the
    // sampler's unit.
    glActiveTexture(GL_TEXTURE0);
}

void GLSLProgramObject::bindTexture2D(const std::string& name, GLuint texture, int unit) const
{
    bindTexture(GL_TEXTURE_2D, name, texture, unit);
}

void GLSLProgramObject::bindTextureRect(const std::string& name, GLuint texture, int unit) const
{
    bindTexture(GL_TEXTURE_RECTANGLE, name, texture, unit);
}

void GLSLProgramObject::destroy()
{
    // The lists are cleared and program_ zeroed, so a second destroy, as the destructor makes
    // after an explicit call, deletes nothing twice.
    for (auto* shaders : {&vertexShaders_, &fragmentShaders_}) {
        for (GLuint shader : *shaders)
            glDeleteShader(shader);
        shaders->clear();
    }
    if (program_)
        glDeleteProgram(program_);
    program_ = 0;
}
