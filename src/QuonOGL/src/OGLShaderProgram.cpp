/*
 * Wraps one GL program object built from two borrowed shaders. link() compiles whichever shader
 * still needs it, attaches both, links and records the status, and failure() turns that status and
 * the shaders' state into a message. The attached_ flag keeps attach and detach paired across
 * relinks, and linked_ decides whether begin() makes the program current. Every uniform setter
 * goes through one template that looks up the location by name, reports a missing one and hands
 * the location to a lambda that issues the matching glUniform call.
 */
#include "QuonOGL/src/OGLShaderProgram.h"

#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/OGLShader.h"
#include "QuonOGL/src/OGLTexture.h"
#include "QuonOGL/src/OGLTexture3D.h"

// Needs a current GL context; the shader pointers are stored, not owned, and are used again by
// link and failure, so the shaders must outlive the program.
OGLShaderProgram::OGLShaderProgram(OGLShader* vertexShader, OGLShader* fragmentShader, bool linkNow)
    : vertexShader_(vertexShader), fragmentShader_(fragmentShader)
{
    program_ = glCreateProgram();
    OGL_CHECK_ERRORS();
    if (linkNow)
        link();
}

OGLShaderProgram::~OGLShaderProgram()
{
    if (program_)
        glDeleteProgram(program_);
}

// Skipped unless link attached the shaders, since GL reports an error for detaching a shader that
// is not attached; link calls this first so a relink can attach the same shaders again without an
// error for attaching twice.
void OGLShaderProgram::detachShaders()
{
    if (!attached_)
        return;
    glDetachShader(program_, vertexShader_->glObject());
    OGL_CHECK_ERRORS();
    glDetachShader(program_, fragmentShader_->glObject());
    OGL_CHECK_ERRORS();
    attached_ = false;
}

// A shader already compiled, for example by reloadAll, is not compiled again; otherwise the
// progress text is printed and the outcome follows it.
bool OGLShaderProgram::compileForLink(OGLShader& shader, const char* progress)
{
    if (shader.isCompiled())
        return true;
    oglPrintMessage("%s", progress);
    if (!shader.compile()) {
        oglPrintError("compile ERROR!");
        return false;
    }
    oglPrintError("OK!\n");
    return true;
}

bool OGLShaderProgram::link()
{
    detachShaders();
    // A shader that fails here leaves the program with the executable of its last good link.
    if (!compileForLink(*vertexShader_, "Compiling Vertex Shader...") ||
        !compileForLink(*fragmentShader_, "Compiling Fragment Shader..."))
        return false;
    glAttachShader(program_, vertexShader_->glObject());
    OGL_CHECK_ERRORS();
    glAttachShader(program_, fragmentShader_->glObject());
    OGL_CHECK_ERRORS();
    attached_ = true;
    glLinkProgram(program_);
    OGL_CHECK_ERRORS();
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    OGL_CHECK_ERRORS();
    // A failed link discards the previous executable too, so the program is no longer linked.
    linked_ = status == GL_TRUE;
    // Detached again so attached_ is false while the program is unlinked and the next link
    // attaches afresh.
    if (!linked_) {
        detachShaders();
        oglPrintError("Error: unable to link shader program");
    }
    return linked_;
}

std::string OGLShaderProgram::failure() const
{
    if (linked_)
        return {};
    // The vertex shader is checked first, and each shader is checked for being read before being
    // compiled, so the first fault found names its file. A program whose two shaders are both read
    // and compiled but which is not linked, including one never linked, is reported as a link
    // failure.
    for (const OGLShader* shader : {vertexShader_, fragmentShader_}) {
        if (!shader->isLoaded())
            return shader->path() + " could not be read";
        if (!shader->isCompiled())
            return shader->path() + " did not compile";
    }
    return vertexShader_->path() + " and " + fragmentShader_->path() + " did not link";
}

void OGLShaderProgram::begin()
{
    // A zero program is reported; an unlinked one is skipped silently, which leaves whatever
    // program was current in use.
    if (!program_) {
        oglPrintError("Error: Unable to begin using shader");
        return;
    }
    if (!linked_)
        return;
    glUseProgram(program_);
    OGL_CHECK_ERRORS();
}

void OGLShaderProgram::end()
{
    // Checking before unbinding reports GL errors left by the draw calls made since begin.
    OGL_CHECK_ERRORS();
    glUseProgram(0);
}

void OGLShaderProgram::bindAttribLocation(GLuint index, const char* name)
{
    glBindAttribLocation(program_, index, name);
    OGL_CHECK_ERRORS();
}

template <typename Set>
bool OGLShaderProgram::setUniform(const char* name, Set set)
{
    // GL gives -1 for a name that is not an active uniform, including one the compiler removed as
    // unused; the error check runs in both cases, so GL errors from the lookup are reported too.
    const GLint location = glGetUniformLocation(program_, name);
    if (location < 0)
        oglPrintError("Error: can't find uniform variable \"%s\"", name);
    OGL_CHECK_ERRORS();
    if (location < 0)
        return false;
    set(location);
    return true;
}

bool OGLShaderProgram::setUniform1f(const char* name, float x)
{
    return setUniform(name, [&](GLint at) { glUniform1f(at, x); });
}

bool OGLShaderProgram::setUniform1i(const char* name, int x)
{
    return setUniform(name, [&](GLint at) { glUniform1i(at, x); });
}

bool OGLShaderProgram::setUniform2f(const char* name, float x, float y)
{
    return setUniform(name, [&](GLint at) { glUniform2f(at, x, y); });
}

bool OGLShaderProgram::setUniform3f(const char* name, float x, float y, float z)
{
    return setUniform(name, [&](GLint at) { glUniform3f(at, x, y, z); });
}

bool OGLShaderProgram::setUniform4f(const char* name, float x, float y, float z, float w)
{
    return setUniform(name, [&](GLint at) { glUniform4f(at, x, y, z, w); });
}

bool OGLShaderProgram::setUniformDouble(const char* name, double x)
{
    // Doubles are narrowed to float because the values are set through the float uniform calls.
    return setUniform1f(name, static_cast<float>(x));
}

bool OGLShaderProgram::setUniformDouble3(const char* name, double x, double y, double z)
{
    return setUniform3f(name, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

bool OGLShaderProgram::setUniformDouble4(const char* name, double x, double y, double z, double w)
{
    return setUniform4f(name, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                        static_cast<float>(w));
}

bool OGLShaderProgram::setUniformVector3(const char* name, const QuonMath::Vector3& v)
{
    return setUniformDouble3(name, v.x, v.y, v.z);
}

bool OGLShaderProgram::setUniformMatrix3(const char* name, int count, bool transpose, const float* values)
{
    return setUniform(name, [&](GLint at) { glUniformMatrix3fv(at, count, transpose ? GL_TRUE : GL_FALSE, values); });
}

bool OGLShaderProgram::setUniformMatrix4(const char* name, int count, bool transpose, const float* values)
{
    return setUniform(name, [&](GLint at) { glUniformMatrix4fv(at, count, transpose ? GL_TRUE : GL_FALSE, values); });
}

void OGLShaderProgram::setTexture2D(const char* name, const OGLTexture& texture, int unit)
{
    // Unit 2, for example, binds the texture to GL_TEXTURE2 and sets the sampler uniform to 2;
    // that unit stays active and the texture stays bound afterwards.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    setUniform1i(name, unit);
}

void OGLShaderProgram::setTexture3D(const char* name, const OGLTexture3D& texture, int unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_3D, texture.getId());
    setUniform1i(name, unit);
}

bool OGLShaderProgram::setVertexAttrib2f(GLuint index, float x, float y)
{
    // No lookup takes place here, so the call returns true whatever GL does.
    glVertexAttrib2f(index, x, y);
    return true;
}

bool OGLShaderProgram::setVertexAttrib3f(GLuint index, float x, float y, float z)
{
    glVertexAttrib3f(index, x, y, z);
    return true;
}
