// Drawing of the canvases and the overlay with Dear ImGui draw lists, straight into the
// window framebuffer at full window resolution after the 3D image.
#include "engine/render/gl.h"
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/gl_state.h"
#include "engine/render/renderer.h"
#include "engine/render/scene_components.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/platform/gl_current.h"
#include "engine/ui/draw_list_gl.h"
#include "engine/ui/font_lookup.h"
#include "engine/ui/image.h"
#include "engine/ui/overlay.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Glyph atlases at a few pixel sizes; text uses the smallest one at least as large as it
// needs (scaled down slightly), so large labels stay sharp and small ones stay crisp.
constexpr std::array<float, 5> kAtlasSizes{16.f, 28.f, 48.f, 80.f, 136.f};

ImU32 ToImColor(const Color& c) {
  auto q = [](float v) { return static_cast<int>(Clamp01(v) * 255.f + 0.5f); };
  return IM_COL32(q(c.r), q(c.g), q(c.b), q(c.a));
}

}  // namespace

struct UiSystem::Drawer {
  ImGuiContext* context = nullptr;
  gl_current::Contexts madeIn;
  std::array<ImFont*, kAtlasSizes.size()> fonts{};
  std::unique_ptr<DrawListGl> lists;
  // The frame's shapes and text. The library's own frame (NewFrame, its implicit window,
  // Render) is not run every frame: a draw list and its draw data are all this drawing needs.
  std::unique_ptr<ImDrawList> shapes;
  // The renderer's GL state when attached to one; else one of its own, forgotten every draw
  // since whoever drew before may have changed anything.
  GlState* gl = nullptr;
  GlState ownGl;
  SceneComponents<Canvas> canvases{true};

  explicit Drawer(const std::string& fontPath) : madeIn(gl_current::Now()) {
    context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 2;
    for (size_t i = 0; i < kAtlasSizes.size(); ++i) {
      fonts[i] = io.Fonts->AddFontFromFileTTF(fontPath.c_str(), kAtlasSizes[i], &config);
      if (!fonts[i]) {
        ImGui::DestroyContext(context);
        throw std::runtime_error("UI: cannot load the font " + fontPath);
      }
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool gles = version && std::string(version).find("OpenGL ES") != std::string::npos;
    try {
      lists = std::make_unique<DrawListGl>(io, gles);
    } catch (...) {
      ImGui::DestroyContext(context);
      throw;
    }
    // One library frame sets up what draw lists share (tessellation, anti-aliasing flags,
    // the atlas's white pixel) from the style and the built atlas.
    io.DisplaySize = ImVec2(1.f, 1.f);
    io.DeltaTime = 1.f / 60.f;
    ImGui::NewFrame();
    ImGui::EndFrame();
    shapes = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  }

  void Release() {
    if (!context) return;
    ImGui::SetCurrentContext(context);
    // The GL objects can only be freed in the context that made them; once that context has
    // gone they went with it, and calling GL without a context would abort.
    if (lists && gl_current::Now().Same(madeIn)) lists->Release();
    lists.reset();
    shapes.reset();
    ImGui::DestroyContext(context);
    context = nullptr;
  }
  ~Drawer() { Release(); }

  ImFont* FontFor(float pixels) const {
    for (size_t i = 0; i < kAtlasSizes.size(); ++i)
      if (kAtlasSizes[i] >= pixels) return fonts[i];
    return fonts.back();
  }

  // Window pixels (origin bottom-left, y up) to ImGui's coordinates (origin top-left, y down).
  static ImVec2 Flip(const Vec2& p, float height) { return {p.x, height - p.y}; }

  // Ten triangles from the centre: the star is not convex, but every point of it sees the centre.
  static void DrawStar(ImDrawList& dl, ImVec2 topLeft, ImVec2 bottomRight, ImU32 color, float fill) {
    const ImVec2 centre{(topLeft.x + bottomRight.x) * 0.5f, (topLeft.y + bottomRight.y) * 0.5f};
    const float outer = 0.5f * std::min(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    const float inner = outer * 0.45f;
    ImVec2 points[10];
    for (int i = 0; i < 10; ++i) {
      const float angle = -1.5707963f + static_cast<float>(i) * 0.62831853f;
      const float radius = i % 2 == 0 ? outer : inner;
      points[i] = {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle) + outer * 0.06f};
    }
    dl.PushClipRect(topLeft, {topLeft.x + (bottomRight.x - topLeft.x) * fill, bottomRight.y}, true);
    for (int i = 0; i < 10; ++i) dl.AddTriangleFilled(centre, points[i], points[(i + 1) % 10], color);
    dl.PopClipRect();
  }

  void DrawImage(ImDrawList& dl, const Image& image, const RectTransform& rect, float height) {
    Color c = image.EffectiveColor();
    if (const auto* button = image.gameObject().GetComponent<Button>(); button && button->IsPressed()) {
      c.r *= button->pressedTint;
      c.g *= button->pressedTint;
      c.b *= button->pressedTint;
    }
    const float fill = Clamp01(image.fillAmount);
    if (c.a <= 0.f || fill <= 0.f) return;
    const PixelRect r = rect.Rect();
    if (r.size.x <= 0.f || r.size.y <= 0.f) return;
    const ImVec2 topLeft = Flip({r.min.x, r.Max().y}, height);
    const ImVec2 bottomRight = Flip({r.Max().x, r.min.y}, height);
    if (image.shape == Image::Shape::Star) {
      DrawStar(dl, topLeft, bottomRight, ToImColor(c), fill);
      return;
    }
    const float rounding = std::min(image.cornerRadius * rect.ScaleFactor(), 0.5f * std::min(r.size.x, r.size.y));
    // The fill cuts the rectangle from the left, so a rounded bar keeps its rounded left end.
    const ImVec2 clipMax{topLeft.x + r.size.x * fill, bottomRight.y};
    dl.PushClipRect(topLeft, clipMax, true);
    const float band = image.frameWidth * rect.ScaleFactor();
    if (band > 0.f) {
      // Four bands along the edges; the middle stays clear.
      const float w = std::min(band, 0.5f * std::min(r.size.x, r.size.y));
      const ImU32 col = ToImColor(c);
      dl.AddRectFilled(topLeft, {bottomRight.x, topLeft.y + w}, col);
      dl.AddRectFilled({topLeft.x, bottomRight.y - w}, bottomRight, col);
      dl.AddRectFilled({topLeft.x, topLeft.y + w}, {topLeft.x + w, bottomRight.y - w}, col);
      dl.AddRectFilled({bottomRight.x - w, topLeft.y + w}, {bottomRight.x, bottomRight.y - w}, col);
    } else {
      dl.AddRectFilled(topLeft, bottomRight, ToImColor(c), rounding);
    }
    dl.PopClipRect();
  }

  void DrawText(ImDrawList& dl, const Text& text, const RectTransform& rect, float height) {
    const Color c = text.EffectiveColor();
    if (c.a <= 0.f || text.text.empty()) return;
    const float pixels = text.fontSize * rect.ScaleFactor();
    if (pixels <= 0.5f) return;
    ImFont* font = FontFor(pixels);
    const ImVec2 size = font->CalcTextSizeA(pixels, FLT_MAX, 0.f, text.text.c_str());
    const PixelRect r = rect.Rect();
    const int a = static_cast<int>(text.alignment);
    const float fx = (a % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
    const float fy = (a / 3) * 0.5f;  // 0 upper, 0.5 middle, 1 lower
    const ImVec2 topLeft = Flip({r.min.x, r.Max().y}, height);
    // Each line is aligned on its own, so centred multi-line labels stay centred.
    const float top = topLeft.y + (r.size.y - size.y) * fy;
    const float rim = text.outlineWidth > 0.f ? std::max(1.f, text.outlineWidth * rect.ScaleFactor()) : 0.f;
    Color outline = text.outlineColor;
    outline.a *= c.a / std::max(text.color.a, 1e-3f);
    const ImU32 rimColor = ToImColor(outline);
    const std::string& all = text.text;
    size_t begin = 0;
    for (int line = 0; begin <= all.size(); ++line) {
      size_t end = all.find('\n', begin);
      if (end == std::string::npos) end = all.size();
      const char* b = all.c_str() + begin;
      const char* e = all.c_str() + end;
      const float width = font->CalcTextSizeA(pixels, FLT_MAX, 0.f, b, e).x;
      const ImVec2 at{std::floor(topLeft.x + (r.size.x - width) * fx), std::floor(top + line * pixels)};
      if (rim > 0.f) {
        // The outline: the glyphs drawn in a ring of offsets under the text itself.
        for (int k = 0; k < 16; ++k) {
          const float angle = static_cast<float>(k) * 0.39269908f;
          dl.AddText(font, pixels, {at.x + rim * std::cos(angle), at.y + rim * std::sin(angle)}, rimColor, b, e);
        }
      }
      dl.AddText(font, pixels, at, ToImColor(c), b, e);
      begin = end + 1;
    }
  }

  void DrawOverlay(ImDrawList& dl, int windowHeight) {
    const float pixels = std::max(16.f, std::round(windowHeight / 40.f));
    ImFont* font = FontFor(pixels);
    for (const OverlayLabel& label : Overlay::Instance().Labels()) {
      const ImVec2 at{std::floor(label.position.x), std::floor(label.position.y)};
      // A dark drop shadow keeps the line readable over any part of the scene.
      dl.AddText(font, pixels, {at.x + 1.f, at.y + 1.f},
                 IM_COL32(0, 0, 0, static_cast<int>(200 * Clamp01(label.color.a))), label.text.c_str());
      dl.AddText(font, pixels, at, ToImColor(label.color), label.text.c_str());
    }
  }

  void Draw(Scene& scene, int w, int h) {
    ImGui::SetCurrentContext(context);
    const float width = static_cast<float>(w), height = static_cast<float>(h);
    ImDrawList& dl = *shapes;
    dl._ResetForNewFrame();
    dl.PushTextureID(ImGui::GetIO().Fonts->TexID);
    dl.PushClipRect(ImVec2(0.f, 0.f), ImVec2(width, height));
    for (RectTransform* rect : UiSystem::DrawOrderOf(canvases.Of(scene))) {
      for (const auto& c : rect->gameObject().Components()) {
        if (!c->enabled) continue;
        if (auto* image = dynamic_cast<Image*>(c.get()))
          DrawImage(dl, *image, *rect, height);
        else if (auto* text = dynamic_cast<Text*>(c.get()))
          DrawText(dl, *text, *rect, height);
      }
    }
    DrawOverlay(dl, h);
    dl._PopUnusedDrawCmd();
    ImDrawList* drawn[] = {&dl};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = drawn;
    data.CmdListsCount = 1;
    data.TotalVtxCount = dl.VtxBuffer.Size;
    data.TotalIdxCount = dl.IdxBuffer.Size;
    data.DisplayPos = ImVec2(0.f, 0.f);
    data.DisplaySize = ImVec2(width, height);
    data.FramebufferScale = ImVec2(1.f, 1.f);
    GlState& state = gl ? *gl : ownGl;
    if (!gl) ownGl.Forget();
    lists->Draw(data, state, w, h);
  }
};

UiSystem::UiSystem() = default;
UiSystem::~UiSystem() = default;

std::string UiSystem::FindFontPath() {
  const std::string debianPath = JELLYRUN_DEJAVU_SANS;
  if (std::filesystem::exists(debianPath)) return debianPath;
  return ChooseFontPath(debianPath, FontconfigFile("DejaVu Sans"));
}

std::string UiSystem::ChooseFontPath(const std::string& debianPath, const std::string& fontconfigAnswer) {
  namespace fs = std::filesystem;
  if (fs::exists(debianPath)) return debianPath;
  // fontconfig answers with a substitute when the font is missing; only DejaVu Sans will do.
  if (!fontconfigAnswer.empty() && fs::path(fontconfigAnswer).filename() == "DejaVuSans.ttf" &&
      fs::exists(fontconfigAnswer))
    return fontconfigAnswer;
  throw std::runtime_error("UI: the font DejaVu Sans was not found (looked at " + debianPath +
                           " and asked fontconfig); install the Debian package fonts-dejavu-core");
}

void UiSystem::Draw(Scene& scene, int windowWidth, int windowHeight) {
  if (windowWidth <= 0 || windowHeight <= 0) return;
  if (!drawer_) drawer_ = std::make_unique<Drawer>(FindFontPath());
  drawer_->gl = glState_;
  drawer_->Draw(scene, windowWidth, windowHeight);
  Overlay::Instance().Clear();
}

void UiSystem::OnDraw(Scene&) {
  if (!attached_) Overlay::Instance().Clear();
}

void UiSystem::AttachTo(Renderer& renderer) {
  attached_ = true;
  glState_ = &renderer.Gl();
  renderer.AddOverlayPass([this](Scene& scene, int w, int h) { Draw(scene, w, h); });
  // The drawing's GL objects and its backend's data go with the renderer's, while the context
  // is still there; freed later, the backend's data could only be dropped.
  renderer.AddGlRelease([this] { ReleaseGl(); });
}

void UiSystem::ReleaseGl() {
  drawer_.reset();
  glState_ = nullptr;
}

}  // namespace engine
