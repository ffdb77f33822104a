#pragma once
// A GLSL program built from lists of vertex and fragment shader files, with uniforms and
// textures bound by name; the dual depth peeler's programs. A shader that fails to compile or a
// program that fails to link is reported and leaves the object unusable (isUsable() false), so
// its owner draws nothing with it while the program goes on.

#include <GL/glew.h>

#include <string>
#include <vector>

class GLSLProgramObject {
public:
    GLSLProgramObject() = default;
    virtual ~GLSLProgramObject();
    GLSLProgramObject(const GLSLProgramObject&) = delete;
    GLSLProgramObject& operator=(const GLSLProgramObject&) = delete;

    void attachVertexShader(const std::string& path);
    void attachFragmentShader(const std::string& path);
    // Links every attached shader, vertex shaders first, in attach order. Does nothing after a
    // failed attach.
    void link();
    void bind() const;
    void unbind() const;

    // Sets a vec of count (1 to 4) floats; an absent uniform is skipped silently.
    void setUniform(const std::string& name, const GLfloat* values, int count) const;
    // Points a sampler at a texture unit; needs a linked program. An absent sampler is skipped.
    void setTextureUnit(const std::string& name, int unit) const;
    // Binds the texture to the target on the unit, points the sampler at it, and makes unit 0
    // active again.
    void bindTexture(GLenum target, const std::string& name, GLuint texture, int unit) const;
    void bindTexture2D(const std::string& name, GLuint texture, int unit) const;
    void bindTextureRect(const std::string& name, GLuint texture, int unit) const;

    // Deletes the shaders and the program.
    void destroy();

    // A shader object compiled from the file, or 0 (a file it cannot read and a failed compile
    // are reported with the file's path).
    static GLuint compileShaderFile(const std::string& path, GLenum type);

    // Linked, with every attached shader compiled.
    bool isUsable() const { return program_ != 0; }

private:
    void attach(const std::string& path, GLenum type, std::vector<GLuint>& shaders, const char* failure);

    std::vector<GLuint> vertexShaders_;
    std::vector<GLuint> fragmentShaders_;
    GLuint program_ = 0;
    bool attachFailed_ = false;
};
