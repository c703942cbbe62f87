#pragma once
// Building GL shader programs from GLSL source text, for the renderer and the UI drawing.
#include <string>

#include "engine/render/gl.h"

namespace engine {

// One compiled stage; 0 with the compiler's log in `error` when the source does not compile.
GLuint CompileShaderStage(GLenum stage, const std::string& source, std::string* error);
// A program linked from two compiled stages, which it deletes either way; 0 with the linker's
// log in `error` when they do not link.
GLuint LinkShaderProgram(GLuint vertex, GLuint fragment, std::string* error);

}  // namespace engine
