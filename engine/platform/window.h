#pragma once
// The desktop window (GLFW) with an OpenGL 3.3 core context. It feeds the scene's input:
// the left mouse button and its drags as pointer events in framebuffer pixels (origin
// bottom-left, y up), the keys the game reads, the mouse position; and it reports focus changes.
// F11 (or Alt+Enter) toggles the whole screen.
#include <string>

#include "engine/core/event.h"
#include "engine/core/scene.h"

struct GLFWwindow;

namespace engine {

// A cursor position from the window system (window coordinates, origin top-left, y down)
// in framebuffer pixels with the origin bottom-left and y up; the two sizes differ on
// scaled displays.
Vec2 WindowToPixels(double x, double y, int windowWidth, int windowHeight, int framebufferWidth, int framebufferHeight);

class Window {
 public:
  struct Options {
    int width = 540;
    int height = 960;
    std::string title = "Jelly Run";
    bool resizable = true;
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window and makes its context current. False and a reason when there is no
  // display or the context cannot be made.
  bool Open(const Options& options, std::string* error);
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  bool ShouldClose() const;

  // Input from here on goes to this scene.
  void Attach(Scene& scene) { scene_ = &scene; }
  Scene* AttachedScene() const { return scene_; }
  // Takes the window system's events (input, focus, resizes) without waiting.
  void PollEvents();
  void SwapBuffers();
  // Framebuffer size in pixels (the scene's screen size).
  int Width() const { return fbWidth_; }
  int Height() const { return fbHeight_; }
  static double Now();
  // A position in window coordinates (origin top-left, y down) in framebuffer pixels.
  Vec2 ToPixels(double x, double y) const;

  // Desktop: switches between the window and the whole primary screen (F11 or Alt+Enter in the
  // window). The browser page fills the phone's screen by itself and has neither.
  void ToggleFullscreen();
  bool IsFullscreen() const;

  // true when the window gains focus, false when it loses it.
  Event<bool> focusChanged;

 private:
  static void OnMouseButton(GLFWwindow* w, int button, int action, int mods);
  static void OnCursor(GLFWwindow* w, double x, double y);
  static void OnKey(GLFWwindow* w, int key, int scancode, int action, int mods);
  static void OnFocus(GLFWwindow* w, int focused);
  static void OnFramebufferSize(GLFWwindow* w, int width, int height);

  GLFWwindow* window_ = nullptr;
  Scene* scene_ = nullptr;
  int fbWidth_ = 0;
  int fbHeight_ = 0;
  bool dragging_ = false;
  // Position and size to return to from the whole screen.
  int windowed_[4] = {0, 0, 540, 960};
};

}  // namespace engine
