#pragma once
// Draws Dear ImGui's draw lists with GL ES 3 / GL 3.3 calls through the
// renderer's GlState, in as few draws as the lists allow (ui_draw_plan.h): the state it needs is set through the cache,
// nothing is queried from GL, and what it leaves behind (blending and the scissor test on, its program and vertex array
// bound) is known to the cache, so the next user sets only what differs.
#include <imgui.h>

#include "engine/render/gl.h"
#include "engine/render/gl_state.h"
#include "engine/ui/ui_draw_plan.h"

namespace engine {

class DrawListGl {
 public:
  // Needs a current context; `gles` picks the shader header. Uploads the font
  // atlas of `io` and gives ImGui its texture. Throws std::runtime_error when
  // the shaders do not build.
  DrawListGl(ImGuiIO& io, bool gles);
  ~DrawListGl();
  DrawListGl(const DrawListGl&) = delete;
  DrawListGl& operator=(const DrawListGl&) = delete;

  // Into the framebuffer bound now, of `width` x `height` pixels.
  void Draw(const ImDrawData& data, GlState& gl, int width, int height);
  // Frees the GL objects (with their context current); afterwards Draw does
  // nothing.
  void Release();

 private:
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, font_ = 0;
  GLint projection_ = -1;
  float projected_[2] = {0.f, 0.f};  // the display size the projection was set for
  GLsizeiptr vboBytes_ = 0, iboBytes_ = 0;
  UiDrawPlan plan_;  // kept, so its storage is reused from frame to frame
  void PointAttributes();
};

}  // namespace engine
