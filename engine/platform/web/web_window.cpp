// The browser's side of engine::Window: the page's canvas with a WebGL 2 context. Touches
// and the mouse become the same pointer events the desktop window makes (framebuffer
// pixels, origin bottom-left, y up); the canvas keeps its backing store at its CSS size
// times the device pixel ratio, at most two; the page being hidden or shown is the window's focus.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/web/pixel_ratio.h"
#include "engine/platform/window.h"

namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

// The one window of a page, for the browser's callbacks.
Window* page = nullptr;
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
int cssWidth = 1, cssHeight = 1;
// The touch that steers: the first finger down until it lifts; other fingers are ignored.
long activeTouch = -1;
bool mouseDown = false;
// The page is hidden (another tab, the home screen) or covered by a screen of the page's own.
bool pageHidden = false;
bool pageCovered = false;
// The canvas's CSS size may have changed since it was last read (always, without a ResizeObserver).
bool sizeMayHaveChanged = true;
bool sizeWatched = false;

// Ends a drag in progress, so nothing stays pressed while the game cannot be seen.
void LiftPointers(Scene* scene) {
  if (!scene || (activeTouch < 0 && !mouseDown)) return;
  activeTouch = -1;
  mouseDown = false;
  scene->input.QueuePointer({PointerPhase::Up, scene->input.MousePosition(), 0});
}

// Touch listeners of the page's own, so that a touch is only cancelled where the browser
// allows it (a touch that began during a scroll cannot be). Each changed touch goes to
// jellyrun_platform_touch below in CSS pixels of the canvas.
// clang-format off
EM_JS(void, ListenForTouches, (), {
  var canvas = Module.canvas || document.getElementById("canvas");
  var listen = function(type, phase) {
    var handler = function(e) {
      if (e.cancelable) e.preventDefault();  // no scrolling, zooming or mouse events made up from it
      // The canvas's place is read once after each resize (see WatchCanvasSize), not per touch.
      var r = Module.jellyrunCanvasObserver
                  ? Module.jellyrunCanvasRect || (Module.jellyrunCanvasRect = canvas.getBoundingClientRect())
                  : canvas.getBoundingClientRect();
      for (var i = 0; i < e.changedTouches.length; ++i) {
        var t = e.changedTouches[i];
        _jellyrun_platform_touch(phase, t.identifier, t.clientX - r.left, t.clientY - r.top);
      }
    };
    canvas.addEventListener(type, handler, {passive: false});
    (Module.jellyrunTouchListeners = Module.jellyrunTouchListeners || []).push([type, handler]);
  };
  listen("touchstart", 0);
  listen("touchmove", 1);
  listen("touchend", 2);
  listen("touchcancel", 2);
});
// clang-format on

// The canvas's CSS size (and its place, for touches) is read again only after it may have
// changed: when the canvas is resized (a ResizeObserver) or the window is (which a change of
// the device pixel ratio, such as zooming, also fires). Reading it forces the browser to bring
// its layout up to date, which every frame would pay for nothing.
// clang-format off
EM_JS(void, WatchCanvasSize, (), {
  var canvas = Module.canvas || document.getElementById("canvas");
  var changed = function() {
    Module.jellyrunCanvasRect = null;
    _jellyrun_platform_canvas_changed();
  };
  if (typeof ResizeObserver === "function") {
    Module.jellyrunCanvasObserver = new ResizeObserver(changed);
    Module.jellyrunCanvasObserver.observe(canvas);
  }
  window.addEventListener("resize", changed);
  Module.jellyrunWindowResized = changed;
});
// clang-format on

// clang-format off
EM_JS(void, StopWatchingCanvasSize, (), {
  if (Module.jellyrunCanvasObserver) Module.jellyrunCanvasObserver.disconnect();
  if (Module.jellyrunWindowResized) window.removeEventListener("resize", Module.jellyrunWindowResized);
  Module.jellyrunCanvasObserver = null;
  Module.jellyrunWindowResized = null;
  Module.jellyrunCanvasRect = null;
});
// clang-format on

// clang-format off
EM_JS(int, CanWatchCanvasSize, (), { return typeof ResizeObserver === "function" ? 1 : 0; });
// clang-format on

// clang-format off
EM_JS(void, StopListeningForTouches, (), {
  var canvas = Module.canvas || document.getElementById("canvas");
  (Module.jellyrunTouchListeners || []).forEach(function(l) { canvas.removeEventListener(l[0], l[1]); });
  Module.jellyrunTouchListeners = [];
});
// clang-format on

}  // namespace

Vec2 WindowToPixels(double x, double y, int windowWidth, int windowHeight, int framebufferWidth,
                    int framebufferHeight) {
  const double sx = windowWidth > 0 ? static_cast<double>(framebufferWidth) / windowWidth : 1.0;
  const double sy = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
  return {static_cast<float>(x * sx), static_cast<float>(framebufferHeight - y * sy)};
}

Vec2 Window::ToPixels(double x, double y) const {
  return WindowToPixels(x, y, cssWidth, cssHeight, fbWidth_, fbHeight_);
}

Window::~Window() { Close(); }

bool Window::Open(const Options&, std::string* error) {
  if (page) {
    if (error) *error = "the page already has a window";
    return false;
  }
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;  // the scene is drawn offscreen and scaled; the UI is smoothed by itself
  attrs.premultipliedAlpha = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  context = emscripten_webgl_create_context(kCanvas, &attrs);
  if (context <= 0) {
    if (error) *error = "this browser has no WebGL 2";
    return false;
  }
  emscripten_webgl_make_context_current(context);
  page = this;
  window_ = reinterpret_cast<GLFWwindow*>(this);  // marks the window open
  sizeMayHaveChanged = true;
  sizeWatched = CanWatchCanvasSize() != 0;
  WatchCanvasSize();
  PollEvents();

  ListenForTouches();

  // The mouse, for a desktop browser: the left button drags like a finger.
  emscripten_set_mousedown_callback(
      kCanvas, nullptr, EM_TRUE, [](int, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
        if (!page || !page->scene_ || e->button != 0 || activeTouch >= 0) return EM_FALSE;
        mouseDown = true;
        page->scene_->input.QueuePointer({PointerPhase::Down, page->ToPixels(e->targetX, e->targetY), 0});
        return EM_TRUE;
      });
  emscripten_set_mousemove_callback(kCanvas, nullptr, EM_TRUE,
                                    [](int, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
                                      if (!page || !page->scene_) return EM_FALSE;
                                      const Vec2 p = page->ToPixels(e->targetX, e->targetY);
                                      page->scene_->input.SetMousePosition(p);
                                      if (mouseDown) page->scene_->input.QueuePointer({PointerPhase::Drag, p, 0});
                                      return EM_FALSE;
                                    });
  // Released anywhere on the page, so a drag that leaves the canvas still ends.
  emscripten_set_mouseup_callback(
      EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, [](int, const EmscriptenMouseEvent* e, void*) -> EM_BOOL {
        if (!page || !page->scene_ || e->button != 0 || !mouseDown) return EM_FALSE;
        mouseDown = false;
        // Where the pointer last was over the canvas: outside it the position means nothing.
        page->scene_->input.QueuePointer({PointerPhase::Up, page->scene_->input.MousePosition(), 0});
        return EM_FALSE;
      });

  // A hidden page (another tab, the phone's home screen) is a window without focus: the
  // game pauses, and a drag in progress ends so nothing stays pressed.
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE,
                                           [](int, const EmscriptenVisibilityChangeEvent* e, void*) -> EM_BOOL {
                                             if (!page) return EM_FALSE;
                                             pageHidden = e->hidden;
                                             if (pageHidden) LiftPointers(page->scene_);
                                             page->focusChanged.Invoke(!pageHidden && !pageCovered);
                                             return EM_FALSE;
                                           });
  return true;
}

void Window::Close() {
  if (!window_) return;
  emscripten_html5_remove_all_event_listeners();
  StopListeningForTouches();
  StopWatchingCanvasSize();
  sizeWatched = false;
  if (context > 0) emscripten_webgl_destroy_context(context);
  context = 0;
  page = nullptr;
  window_ = nullptr;
  activeTouch = -1;
  mouseDown = false;
}

bool Window::ShouldClose() const { return !window_; }

void Window::PollEvents() {
  // Events arrive through the callbacks between frames; here the canvas follows its CSS size.
  if (!window_) return;
  if (sizeMayHaveChanged) {
    sizeMayHaveChanged = !sizeWatched;
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    const double ratio = BackingPixelRatio();
    cssWidth = std::max(1, static_cast<int>(std::lround(w)));
    cssHeight = std::max(1, static_cast<int>(std::lround(h)));
    const int fbw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int fbh = std::max(1, static_cast<int>(std::lround(h * ratio)));
    if (fbw != fbWidth_ || fbh != fbHeight_) {
      emscripten_set_canvas_element_size(kCanvas, fbw, fbh);
      fbWidth_ = fbw;
      fbHeight_ = fbh;
    }
  }
  if (scene_) {
    scene_->screen.width = fbWidth_;
    scene_->screen.height = fbHeight_;
  }
}

void Window::SwapBuffers() {
  // The browser shows the canvas when the animation frame returns.
}

double Window::Now() { return emscripten_get_now() / 1000.0; }

}  // namespace engine

// The page covers the game with a screen of its own (a phone held sideways): the window
// loses its focus as a hidden page does, so the game pauses; uncovered, it gets it back.
extern "C" EMSCRIPTEN_KEEPALIVE void jellyrun_page_covered(int covered) {
  engine::Window* w = engine::page;
  if (!w) return;
  engine::pageCovered = covered != 0;
  if (engine::pageCovered) engine::LiftPointers(w->AttachedScene());
  w->focusChanged.Invoke(!engine::pageCovered && !engine::pageHidden);
}

// The canvas or the window changed size: the next frame reads the canvas's size again.
extern "C" EMSCRIPTEN_KEEPALIVE void jellyrun_platform_canvas_changed() { engine::sizeMayHaveChanged = true; }

// One changed touch: phase 0 start, 1 move, 2 end or cancel; x and y in CSS pixels of the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void jellyrun_platform_touch(int phase, int id, double x, double y) {
  using engine::PointerPhase;
  engine::Window* w = engine::page;
  if (!w || !w->AttachedScene()) return;
  engine::Input& input = w->AttachedScene()->input;
  const engine::Vec2 p = w->ToPixels(x, y);
  if (phase == 0) {
    if (engine::activeTouch >= 0) return;
    engine::activeTouch = id;
    input.SetMousePosition(p);
    input.QueuePointer({PointerPhase::Down, p, 0});
  } else if (id == engine::activeTouch) {
    input.SetMousePosition(p);
    if (phase == 1) {
      input.QueuePointer({PointerPhase::Drag, p, 0});
    } else {
      engine::activeTouch = -1;
      input.QueuePointer({PointerPhase::Up, p, 0});
    }
  }
}
