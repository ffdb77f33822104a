#pragma once
// The steps every shader path of the library shares: reading a source file, compiling a shader
// object from it and fetching compiler and linker logs.

#include <GL/glew.h>

#include <initializer_list>
#include <string>
#include <vector>

// Reads the whole file as text; false when the path is empty or the file cannot be read.
bool readTextFile(const std::string& path, std::string& text);
// Sets the source of the shader object, compiles it and returns the compile status.
bool compileShaderSource(GLuint shader, const std::string& source);
// A new shader object of the type compiled from the source, or 0 (object deleted) with the
// compiler log in log.
GLuint compiledShader(GLenum type, const std::string& source, std::string& log);
// A new program of the shaders, linked, or 0 (program deleted) with the linker log in log. The
// shaders stay attached to a linked program.
GLuint linkedProgram(std::initializer_list<const std::vector<GLuint>*> shaderLists, std::string& log);
// The info log of a shader or a program; empty when the object has none.
std::string shaderInfoLog(GLuint shader);
std::string programInfoLog(GLuint program);
