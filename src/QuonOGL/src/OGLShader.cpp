/*
 * Keeps one shader object with its path and source; construction creates the object, load reads
 * the file and compile builds it, reporting failures by file name.
 */
#include "QuonOGL/src/OGLShader.h"

#include "QuonOGL/src/OGLOutput.h"
#include "QuonOGL/src/ShaderCompilation.h"

namespace {

constexpr size_t maxFileName = 1023;

std::string lastPathComponent(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Splits at the last '/' or '\': "shaders/peel.frag" gives "peel.frag"; names are cut to 1023
    // characters.
    return name.substr(0, maxFileName);
}

} // namespace

OGLShader::OGLShader(Kind kind, const std::string& path, bool compileNow) : path_(path)
{
    shader_ = glCreateShader(kind == Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    OGL_CHECK_ERRORS();
    if (load() && compileNow)
        compile();
}

OGLShader::~OGLShader()
{
    // Deleted whether or not it ever compiled, so a broken shader file leaks nothing.
    if (shader_)
        glDeleteShader(shader_);
}

bool OGLShader::load()
{
    std::string text;
    // On a failed read the source and file name keep their earlier values.
    if (!readTextFile(path_, text))
        return false;
    fileName_ = lastPathComponent(path_);
    source_ = std::move(text);
    return true;
}

bool OGLShader::compile()
{
    // Cleared first, so a failed recompile reads as not compiled; an empty source or no shader
    // object returns false without a report.
    compiled_ = false;
    if (source_.empty() || !shader_)
        return false;
    if (!compileShaderSource(shader_, source_)) {
        oglPrintError("Warning: \"%s\" shader not compiled successfully.", fileName_.c_str());
        printInfoLog();
        return false;
    }
    compiled_ = true;
    return true;
}

void OGLShader::printInfoLog() const
{
    const std::string log = shaderInfoLog(shader_);
    if (!log.empty())
        oglPrintRaw(log.c_str());
}
