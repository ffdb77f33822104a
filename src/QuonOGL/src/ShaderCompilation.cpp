/*
 * Wraps the GL calls for reading, compiling and linking shaders. compiledShader and linkedProgram
 * return 0 and fill the log on failure. They delete the failed object only after its log has been
 * read, so callers keep no object to clean up.
 */
#include "QuonOGL/src/ShaderCompilation.h"

#include "QuonOGL/src/OGLOutput.h"

#include <fstream>
#include <iterator>

// text is left untouched on any failure. Only bad(), a hard read error, counts: reaching end of
// file does not.
bool readTextFile(const std::string& path, std::string& text)
{
    if (path.empty())
        return false;
    std::ifstream file(path);
    if (!file)
        return false;
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return false;
    text = std::move(content);
    return true;
}

bool compileShaderSource(GLuint shader, const std::string& source)
{
    const GLchar* text = source.c_str();
    // The explicit length makes GL read exactly size() characters, without relying on a
    // terminator.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    OGL_CHECK_ERRORS();
    glCompileShader(shader);
    OGL_CHECK_ERRORS();
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    OGL_CHECK_ERRORS();
    return compiled == GL_TRUE;
}

GLuint compiledShader(GLenum type, const std::string& source, std::string& log)
{
    const GLuint shader = glCreateShader(type);
    OGL_CHECK_ERRORS();
    if (compileShaderSource(shader, source))
        return shader;
    // The log is read before the delete, while the object still exists.
    log = shaderInfoLog(shader);
    glDeleteShader(shader);
    return 0;
}

// Shaders from all lists are attached in list order. log is written only when linking fails.
GLuint linkedProgram(std::initializer_list<const std::vector<GLuint>*> shaderLists, std::string& log)
{
    const GLuint program = glCreateProgram();
    for (const std::vector<GLuint>* shaders : shaderLists)
        for (GLuint shader : *shaders)
            glAttachShader(program, shader);
    glLinkProgram(program);
    OGL_CHECK_ERRORS();
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return program;
    log = programInfoLog(program);
    glDeleteProgram(program);
    return 0;
}

namespace {

template <typename GetLength, typename GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog)
{
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminator, so 1 or 0 means there is no text.
    if (length <= 1)
        return {};
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    // written excludes the terminator. For example, length 12 gives 11 characters, and the
    // trailing '\0' is cut.
    log.resize(static_cast<size_t>(written));
    return log;
}

} // namespace

std::string shaderInfoLog(GLuint shader)
{
    return infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string programInfoLog(GLuint program)
{
    return infoLog(program, glGetProgramiv, glGetProgramInfoLog);
}
