#pragma once
// Shader programs. Sources are written without a #version line: one is put in
// front, and they keep to what GLES 3.0 also has.
#include <epoxy/gl.h>

#include <string>

namespace hv {

// 0 and the driver's message in `error` when compiling or linking fails.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace hv
