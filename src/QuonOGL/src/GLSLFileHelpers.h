#pragma once
// Build a GLSL program straight from shader files, for the surface extractions' own programs.
// A missing, unreadable, non-compiling or non-linking shader is reported through the library's
// error output and gives 0: the view that needs the program draws nothing, the program goes on.

#include <GL/glew.h>

#include <string>

// The whole file; false after reporting "Could not read shader \"<path>\"".
bool readShaderFile(const std::string& path, std::string& text);
// A compiled shader of the type (GL_VERTEX_SHADER or GL_FRAGMENT_SHADER), or 0 after reporting
// "Error compiling shader:" and the compiler log.
GLuint loadAndCompileShader(const std::string& path, GLenum type);
// A linked program of the vertex shader and, when a path is given, the fragment shader; its
// shaders are detached and deleted. 0 after reporting the failure ("Error linking shader:" and
// the log on a link error); nothing is left behind.
GLuint createShaderProgram(const std::string& vertexPath, const std::string& fragmentPath = {});
