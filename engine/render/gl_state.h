#pragma once
// The GL state the renderer and the UI drawing set, kept on our side: a change
// that would leave the state as it is makes no GL call, and nothing is ever
// read back from GL (a read-back makes the CPU wait for the GPU to finish what
// it was given). Forget() drops what is known, for when someone else may have
// changed the state; the next call of each kind then goes to GL again.
#include <array>

#include "engine/render/gl.h"

namespace engine {

class GlState {
 public:
  void Forget();

  void UseProgram(GLuint program);
  void BindVertexArray(GLuint vao);
  // After deleting `vao`: GL binds 0 in place of a deleted vertex array.
  void ForgetVertexArray(GLuint vao) {
    if (vao_ == vao) vao_ = 0;
  }
  void BindFramebuffer(GLuint fbo);
  // Texture unit 0, the only one our shaders sample.
  void BindTexture2D(GLuint texture);
  void Viewport(int x, int y, int width, int height);
  void Scissor(int x, int y, int width, int height);

  void DepthTest(bool on) { Set(kDepthTest, GL_DEPTH_TEST, on); }
  void CullFace(bool on) { Set(kCullFace, GL_CULL_FACE, on); }
  void Blend(bool on) { Set(kBlend, GL_BLEND, on); }
  void ScissorTest(bool on) { Set(kScissorTest, GL_SCISSOR_TEST, on); }
  void DepthMask(bool on);
  void FrontFace(GLenum mode);
  // Colour and alpha factors apart; the equation is always addition.
  void BlendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);

 private:
  enum Cap { kDepthTest, kCullFace, kBlend, kScissorTest, kCapCount };
  // -1 unknown, else 0 or 1.
  void Set(Cap cap, GLenum name, bool on);

  static constexpr GLuint kUnknown = ~0u;
  std::array<int, kCapCount> caps_{-1, -1, -1, -1};
  GLuint program_ = kUnknown, vao_ = kUnknown, fbo_ = kUnknown, texture_ = kUnknown;
  std::array<int, 4> viewport_{}, scissor_{};
  bool viewportKnown_ = false, scissorKnown_ = false;
  int depthMask_ = -1;
  GLenum frontFace_ = 0;
  std::array<GLenum, 4> blendFunc_{};
  bool blendFuncKnown_ = false;
};

}  // namespace engine
