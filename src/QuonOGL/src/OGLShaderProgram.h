#pragma once
// A GLSL program of one vertex and one fragment shader (not owned) with uniform setters by name.
// Failures are reported through the library's outputs and never stop the program: a program
// that is not linked is not made current; a shader that fails to recompile keeps the program on
// its last good executable, while a failed link (which discards it in GL) leaves it unlinked.

#include "math/Vector3.h"

#include <GL/glew.h>

#include <string>

class OGLShader;
class OGLTexture;
class OGLTexture3D;

class OGLShaderProgram {
public:
    // Creates the GL program; links at once when asked.
    OGLShaderProgram(OGLShader* vertexShader, OGLShader* fragmentShader, bool linkNow);
    ~OGLShaderProgram();
    OGLShaderProgram(const OGLShaderProgram&) = delete;
    OGLShaderProgram& operator=(const OGLShaderProgram&) = delete;

    // Compiles whichever shader is not compiled yet, then attaches both and links.
    bool link();
    // Makes the program current when it is linked.
    void begin();
    // Makes no program current.
    void end();
    // Takes effect at the next link.
    void bindAttribLocation(GLuint index, const char* name);

    // Setters of the current program's uniforms by name: false, with a report, when the name is not
    // an active uniform of this program. The caller calls begin first.
    bool setUniform1f(const char* name, float x);
    bool setUniform1i(const char* name, int x);
    bool setUniform2f(const char* name, float x, float y);
    bool setUniform3f(const char* name, float x, float y, float z);
    bool setUniform4f(const char* name, float x, float y, float z, float w);
    bool setUniformDouble(const char* name, double x);
    bool setUniformDouble3(const char* name, double x, double y, double z);
    bool setUniformDouble4(const char* name, double x, double y, double z, double w);
    bool setUniformVector3(const char* name, const QuonMath::Vector3& v);
    bool setUniformMatrix3(const char* name, int count, bool transpose, const float* values);
    bool setUniformMatrix4(const char* name, int count, bool transpose, const float* values);
    // Binds the texture to unit u (left active) and points the sampler at it.
    void setTexture2D(const char* name, const OGLTexture& texture, int unit);
    void setTexture3D(const char* name, const OGLTexture3D& texture, int unit);
    // Current value of a generic vertex attribute, no lookup.
    bool setVertexAttrib2f(GLuint index, float x, float y);
    bool setVertexAttrib3f(GLuint index, float x, float y, float z);

    bool isLinked() const { return linked_; }
    // Why the program is not linked, naming the file at fault ("… could not be read", "… did not
    // compile"); empty when it is.
    std::string failure() const;

private:
    template <typename Set>
    bool setUniform(const char* name, Set set);
    bool compileForLink(OGLShader& shader, const char* progress);
    void detachShaders();

    OGLShader* vertexShader_;
    OGLShader* fragmentShader_;
    GLuint program_ = 0;
    bool linked_ = false;
    bool attached_ = false;
};
