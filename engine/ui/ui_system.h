#pragma once
// The UI layer's scene system: routes pointer events to UI elements and draws the canvases
// and the overlay.
//
// Routing: a pointer down goes to the top-most active UI element under it that has an
// active, enabled component taking pointer events (WantsPointerEvents()); that pointer's
// drags and its up go to the same element, wherever they happen, until the up. Top-most is
// the last in draw order: canvases by sortingOrder, and within a canvas parents before
// children and earlier siblings before later ones.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;
class GlState;
class Renderer;

class UiSystem : public SceneSystem {
 public:
  UiSystem();
  ~UiSystem() override;

  void OnInput(Scene& scene) override;
  // Without a renderer to draw them (AttachTo never called) the overlay's labels are dropped
  // here at the end of every frame, so they never pile up.
  void OnDraw(Scene& scene) override;
  // Delivers one pointer event as OnInput does (tests and programs that route by hand).
  void Route(Scene& scene, const PointerEvent& e);

  // Active rectangles of every canvas, in draw order (first drawn first).
  static std::vector<RectTransform*> DrawOrder(Scene& scene);
  // The same from the scene's canvases (its objects' first Canvas each, in object order).
  static std::vector<RectTransform*> DrawOrderOf(const std::vector<Canvas*>& canvases);
  // The component that a pointer down at `p` would go to, or null.
  static Component* HitTest(Scene& scene, const Vec2& p);

  // Draws every canvas and then the overlay's labels (and clears them) into the current GL
  // framebuffer of the given size in pixels. Needs a current GL context; the first call
  // loads the font and throws std::runtime_error if DejaVu Sans cannot be found.
  void Draw(Scene& scene, int windowWidth, int windowHeight);
  // Registers Draw as an overlay pass of the renderer.
  void AttachTo(Renderer& renderer);
  // Frees the GL objects of the drawing (call with the context current, before it goes).
  void ReleaseGl();

  // Path of DejaVu Sans: fontconfig's answer, else the Debian path; throws if neither exists.
  static std::string FindFontPath();
  // The choice behind FindFontPath: the Debian path if that file exists, else fontconfig's
  // answer if it is DejaVu Sans and exists; throws std::runtime_error naming the package otherwise.
  static std::string ChooseFontPath(const std::string& debianPath, const std::string& fontconfigAnswer);

 private:
  std::map<int, Ref<Component>> captured_;
  bool attached_ = false;       // pointer id -> element that took its down
  GlState* glState_ = nullptr;  // the attached renderer's
  struct Drawer;
  std::unique_ptr<Drawer> drawer_;
};

}  // namespace engine
