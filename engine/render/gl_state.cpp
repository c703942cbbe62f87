/*
 * Remembers the last value sent to GL for each kind of state and skips calls that would repeat it.
 * This holds only while changes go through this object; after GL calls made elsewhere, Forget must
 * run first.
 */
#include "engine/render/gl_state.h"

namespace engine {

// A fresh object holds only unknown markers, so the next setter of each kind reaches GL.
void GlState::Forget() { *this = GlState{}; }

void GlState::Set(Cap cap, GLenum name, bool on) {
  // Unknown is -1, which equals neither 0 nor 1, so the first call goes through.
  if (caps_[cap] == static_cast<int>(on)) return;
  caps_[cap] = on;
  if (on)
    glEnable(name);
  else
    glDisable(name);
}

void GlState::UseProgram(GLuint program) {
  if (program_ == program) return;
  program_ = program;
  glUseProgram(program);
}

void GlState::BindVertexArray(GLuint vao) {
  if (vao_ == vao) return;
  vao_ = vao;
  glBindVertexArray(vao);
}

void GlState::BindFramebuffer(GLuint fbo) {
  if (fbo_ == fbo) return;
  fbo_ = fbo;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void GlState::BindTexture2D(GLuint texture) {
  if (texture_ == texture) return;
  // Unit 0 is selected only when the binding is unknown; later binds rely on it staying active.
  if (texture_ == kUnknown) glActiveTexture(GL_TEXTURE0);
  texture_ = texture;
  glBindTexture(GL_TEXTURE_2D, texture);
}

void GlState::Viewport(int x, int y, int width, int height) {
  const std::array<int, 4> v{x, y, width, height};
  if (viewportKnown_ && viewport_ == v) return;
  viewportKnown_ = true;
  viewport_ = v;
  glViewport(x, y, width, height);
}

void GlState::Scissor(int x, int y, int width, int height) {
  const std::array<int, 4> v{x, y, width, height};
  if (scissorKnown_ && scissor_ == v) return;
  scissorKnown_ = true;
  scissor_ = v;
  glScissor(x, y, width, height);
}

void GlState::DepthMask(bool on) {
  if (depthMask_ == static_cast<int>(on)) return;
  depthMask_ = on;
  glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlState::FrontFace(GLenum mode) {
  if (frontFace_ == mode) return;
  frontFace_ = mode;
  glFrontFace(mode);
}

void GlState::BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
  const std::array<GLenum, 4> f{srcRgb, dstRgb, srcAlpha, dstAlpha};
  if (blendFuncKnown_ && blendFunc_ == f) return;
  // The equation is set once per unknown period, as the factors alone change afterwards.
  if (!blendFuncKnown_) glBlendEquation(GL_FUNC_ADD);
  blendFuncKnown_ = true;
  blendFunc_ = f;
  glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

}  // namespace engine
