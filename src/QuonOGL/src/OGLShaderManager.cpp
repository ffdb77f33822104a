/*
 * Creates each shader program together with its own vertex and fragment shader, keeping the three
 * in parallel lists that grow by doubling one shared capacity, reloads them in a fixed order and
 * sums up link failures in one message.
 */
#include "QuonOGL/src/OGLShaderManager.h"

#include <string>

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
    // capacity_ tracks the reservation of all three lists: it starts at 5, creating the sixth
    // program doubles it to 10 and the eleventh to 20.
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

// Every shader is reread and recompiled before any program relinks, so each link sees the new
// shader objects; a shader whose file cannot be read is not recompiled.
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

std::string OGLShaderManager::failure() const
{
    std::string first;
    int failed = 0;
    for (const auto& program : programs_) {
        const std::string why = program->failure();
        if (why.empty())
            continue;
        // Every failing program is counted, but only the reason of the first in creation order is
        // kept, so two failures among seven programs read "2 of 7 shader programs are not linked:
        // " followed by that first reason.
        if (failed++ == 0)
            first = why;
    }
    if (failed == 0)
        return {};
    return std::to_string(failed) + " of " + std::to_string(programCount()) +
           " shader programs are not linked: " + first;
}
