#pragma once
// Builds GL shader programs in the current context's dialect.
#include <string>
#include <string_view>

#include "platform/backend/gl/Gl.h"

namespace fl {

// A program from a vertex and a fragment source, each given without its version line: GLSL
// 3.30 core, or 3.00 ES with high precision when `gles`; `defines` follow the version line.
// 0 when a stage does not compile or the program does not link, with the message, naming the
// program `name`, in `error`.
GLuint BuildGlProgram(bool gles, std::string_view name, const char* vertex, const char* fragment,
                      std::string* error, std::string_view defines = {});

}  // namespace fl
