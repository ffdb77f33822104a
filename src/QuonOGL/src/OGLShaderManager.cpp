#include "QuonOGL/src/OGLShaderManager.h"

namespace {

constexpr int initialShaderCapacity = 5;

} // namespace

OGLShaderManager::OGLShaderManager() : capacity_(initialShaderCapacity)
{
    vertexShaders_.reserve(capacity_);
    fragmentShaders_.reserve(capacity_);
    programs_.reserve(capacity_);
}

OGLShaderProgram* OGLShaderManager::createProgram(const std::string& vertexPath, const std::string& fragmentPath,
                                                  bool compileAndLink)
{
    if (programCount() == capacity_) {
        capacity_ *= 2;
        vertexShaders_.reserve(capacity_);
        fragmentShaders_.reserve(capacity_);
        programs_.reserve(capacity_);
    }
    vertexShaders_.push_back(std::make_unique<OGLVertexShader>(vertexPath, compileAndLink));
    fragmentShaders_.push_back(std::make_unique<OGLFragmentShader>(fragmentPath, compileAndLink));
    programs_.push_back(std::make_unique<OGLShaderProgram>(vertexShaders_.back().get(),
                                                           fragmentShaders_.back().get(), compileAndLink));
    return programs_.back().get();
}

void OGLShaderManager::reloadAll()
{
    for (auto& shader : vertexShaders_)
        if (shader->load())
            shader->compile();
    for (auto& shader : fragmentShaders_)
        if (shader->load())
            shader->compile();
    for (auto& program : programs_)
        program->link();
}
