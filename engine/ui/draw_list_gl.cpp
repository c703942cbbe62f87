/*
 * Turns ImGui draw data into GL draws with one shader, one vertex buffer and one index buffer. The
 * constructor builds the program, the vertex array and the font texture. Each Draw sets the state,
 * has PlanUiDraws flatten all lists into plan_, uploads vertices and indices, then walks the
 * planned draws in order. The buffers and the plan live on between frames and grow when needed.
 * Construction, Draw and Release all need the GL context that owns these objects.
 */
#include "engine/ui/draw_list_gl.h"

#include "engine/render/gl_shader.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// Window pixels from ImGui's coordinates (origin top-left, y down) through an orthographic
// projection; the vertex colour times the font atlas, blended by its alpha.
constexpr const char* kVertex = R"(
precision highp float;
uniform mat4 uProjection;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(
precision mediump float;
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = vColor * texture(uAtlas, vUv);
}
)";

}  // namespace

DrawListGl::DrawListGl(ImGuiIO& io, bool gles) {
  const std::string header = gles ? "#version 300 es\n" : "#version 330 core\n";
  std::string error;
  const GLuint vs = CompileShaderStage(GL_VERTEX_SHADER, header + kVertex, &error);
  // The fragment stage is tried only once the vertex stage has compiled, so the error text comes
  // from the first stage that failed.
  const GLuint fs = vs ? CompileShaderStage(GL_FRAGMENT_SHADER, header + kFragment, &error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    throw std::runtime_error("UI: the drawing shader does not compile: " + error);
  }
  program_ = LinkShaderProgram(vs, fs, &error);
  if (!program_) throw std::runtime_error("UI: the drawing shaders do not link: " + error);
  projection_ = glGetUniformLocation(program_, "uProjection");
  glUseProgram(program_);
  // The sampler reads texture unit 0. A uniform's value is kept by its program, so setting it once
  // here is enough.
  glUniform1i(glGetUniformLocation(program_, "uAtlas"), 0);
  glUseProgram(0);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array records this index buffer binding, so binding vao_ in Draw brings ibo_ back.
  // It does not record the GL_ARRAY_BUFFER binding, which is why Draw binds vbo_ itself before
  // uploading.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  PointAttributes();
  glBindVertexArray(0);

  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  glGenTextures(1, &font_);
  glBindTexture(GL_TEXTURE_2D, font_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  // The GL name travels as ImGui's texture id; Draw casts it back the same way when it binds each
  // draw's texture.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(font_)));
  // Large lists keep 16-bit indices: each command says which vertex its indices
  // count from (the draw plan turns them into 32-bit indices over all lists).
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

DrawListGl::~DrawListGl() { Release(); }

void DrawListGl::Release() {
  if (font_) glDeleteTextures(1, &font_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
  // Zeroed names make a second Release, such as the destructor's, do nothing, and a zero program_
  // stops Draw at its first test.
  program_ = vao_ = vbo_ = ibo_ = font_ = 0;
}

// The vertex layout, with the vertex array and buffer bound.
void DrawListGl::PointAttributes() {
  const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
  const auto at = [](size_t field) { return reinterpret_cast<const void*>(field); };
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, uv)));
  // The colour is four bytes, normalised so that 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(ImDrawVert, col)));
}

void DrawListGl::Draw(const ImDrawData& data, GlState& gl, int width, int height) {
  if (!program_ || data.TotalVtxCount == 0 || width <= 0 || height <= 0) return;
  gl.Viewport(0, 0, width, height);
  gl.Blend(true);
  // Alpha has factors of its own, so an opaque target stays opaque: source alpha 0.5 over 1 gives
  // 0.5 + 1 * 0.5 = 1.
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl.CullFace(false);
  gl.DepthTest(false);
  gl.ScissorTest(true);
  gl.UseProgram(program_);
  const float w = data.DisplaySize.x, h = data.DisplaySize.y;
  if (projected_[0] != w || projected_[1] != h) {
    const float l = data.DisplayPos.x, t = data.DisplayPos.y;
    // Column by column, this maps the display's left edge to -1 and its right edge to 1, and its
    // top to 1 and its bottom to -1, which turns y upwards. With l = 0 and w = 1080, x = 540 lands
    // on 0.
    const float m[16] = {2.f / w, 0.f, 0.f, 0.f,  0.f, -2.f / h,           0.f,
                         0.f,     0.f, 0.f, -1.f, 0.f, -(2.f * l + w) / w, (2.f * t + h) / h,
                         0.f,     1.f};
    glUniformMatrix4fv(projection_, 1, GL_FALSE, m);
    projected_[0] = w;
    projected_[1] = h;
  }
  gl.BindVertexArray(vao_);
  PlanUiDraws(data, plan_);
  // Every list's vertices in one buffer, back to back; the plan's indices count across them.
  GLsizeiptr vertexBytes = 0;
  for (int n = 0; n < data.CmdListsCount; ++n)
    vertexBytes += data.CmdLists[n]->VtxBuffer.Size * static_cast<GLsizeiptr>(sizeof(ImDrawVert));
  const auto indexBytes = static_cast<GLsizeiptr>(plan_.indices.size() * sizeof(uint32_t));
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  if (vertexBytes > vboBytes_) {
    // Growing by at least half keeps a slowly growing interface from reallocating each frame: from
    // 1000 bytes, a need of 1100 allocates 1500. The null data only reserves space; the contents
    // follow below.
    vboBytes_ = std::max(vertexBytes, vboBytes_ + vboBytes_ / 2);
    glBufferData(GL_ARRAY_BUFFER, vboBytes_, nullptr, GL_STREAM_DRAW);
  }
  if (indexBytes > iboBytes_) {
    iboBytes_ = std::max(indexBytes, iboBytes_ + iboBytes_ / 2);
    // This target is the index buffer of the bound vertex array, so vao_ must already be bound
    // here.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, iboBytes_, nullptr, GL_STREAM_DRAW);
  }
  GLsizeiptr vAt = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    const GLsizeiptr vb = list.VtxBuffer.Size * static_cast<GLsizeiptr>(sizeof(ImDrawVert));
    // The lists must go in the order the plan counts them: after a list of 100 vertices, the next
    // one begins at vertex 100.
    if (vb > 0) glBufferSubData(GL_ARRAY_BUFFER, vAt, vb, list.VtxBuffer.Data);
    vAt += vb;
  }
  if (indexBytes > 0) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, plan_.indices.data());

  // Framebuffer pixels per display unit: a display 540 wide drawn into 1080 pixels gives 2.
  const float sx = width / w, sy = height / h;
  const ImVec2 o = data.DisplayPos;
  for (const UiDraw& d : plan_.draws) {
    if (d.callback) {
      // ImDrawCallback_ResetRenderState is a marker value and not a function, so it must not be
      // called.
      if (d.callback->UserCallback != ImDrawCallback_ResetRenderState) d.callback->UserCallback(d.list, d.callback);
      continue;
    }
    // The scissor in framebuffer pixels (GL's origin is bottom-left).
    const ImVec4 c = d.clipped ? d.clip : ImVec4(o.x, o.y, o.x + w, o.y + h);
    // c.w is the lower edge measured from the top: with height 1920, sy 1 and c.w 1900, the box
    // starts 20 pixels above the bottom.
    gl.Scissor(static_cast<int>((c.x - o.x) * sx), static_cast<int>(height - (c.w - o.y) * sy),
               static_cast<int>((c.z - c.x) * sx), static_cast<int>((c.w - c.y) * sy));
    gl.BindTexture2D(static_cast<GLuint>(reinterpret_cast<intptr_t>(d.texture)));
    // With an index buffer bound, the last argument is a byte offset: firstIndex 6 becomes 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(d.firstIndex) * sizeof(uint32_t)));
  }
  // The scissor also limits clears, so left on it would cut whatever is drawn next to the last
  // clip box.
  gl.ScissorTest(false);
}

}  // namespace engine
