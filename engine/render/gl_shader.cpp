/*
 * Turns GLSL text into a linked program in two steps, returning 0 and the driver's log on failure,
 * with no GL object left behind by the failing step.
 */
#include "engine/render/gl_shader.h"

namespace engine {

GLuint CompileShaderStage(GLenum stage, const std::string& source, std::string* error) {
  const GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[2048] = {};
  glGetShaderInfoLog(s, sizeof log, nullptr, log);
  *error = log;
  glDeleteShader(s);
  return 0;
}

GLuint LinkShaderProgram(GLuint vertex, GLuint fragment, std::string* error) {
  const GLuint id = glCreateProgram();
  glAttachShader(id, vertex);
  glAttachShader(id, fragment);
  glLinkProgram(id);
  // GL only marks an attached shader for deletion, so both stages live until the program itself is
  // deleted.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (ok) return id;
  char log[2048] = {};
  glGetProgramInfoLog(id, sizeof log, nullptr, log);
  *error = log;
  glDeleteProgram(id);
  return 0;
}

}  // namespace engine
