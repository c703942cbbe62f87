/*
 * Runs the desktop window through GLFW and turns its events into input for the attached scene.
 * GLFW calls plain functions, so each callback finds its Window through the user pointer stored
 * when the window opens. Cursor positions are converted to framebuffer pixels with y up before
 * they are queued. The dragging flag ties each queued release to an earlier press, including when
 * focus is lost midway.
 */
#include "engine/platform/window.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <fmt/format.h>

namespace engine {

namespace {

// GLFW's error callback carries no user pointer, so the last message is kept here for Open to
// report.
std::string lastGlfwError;

void RecordGlfwError(int code, const char* text) {
  lastGlfwError = fmt::format("{} (GLFW error 0x{:x})", text ? text : "?", code);
}

// Returns false for a key with no mapping and leaves *key untouched.
bool MapKey(int glfwKey, Key* key) {
  switch (glfwKey) {
    case GLFW_KEY_SPACE: *key = Key::Space; return true;
    case GLFW_KEY_LEFT_SHIFT: *key = Key::LeftShift; return true;
    case GLFW_KEY_RIGHT_SHIFT: *key = Key::RightShift; return true;
    case GLFW_KEY_LEFT: *key = Key::Left; return true;
    case GLFW_KEY_RIGHT: *key = Key::Right; return true;
    case GLFW_KEY_UP: *key = Key::Up; return true;
    case GLFW_KEY_DOWN: *key = Key::Down; return true;
    case GLFW_KEY_W: *key = Key::W; return true;
    case GLFW_KEY_A: *key = Key::A; return true;
    case GLFW_KEY_S: *key = Key::S; return true;
    case GLFW_KEY_D: *key = Key::D; return true;
    case GLFW_KEY_ESCAPE: *key = Key::Escape; return true;
    default: return false;
  }
}

Window* Self(GLFWwindow* w) { return static_cast<Window*>(glfwGetWindowUserPointer(w)); }

}  // namespace

Window::~Window() { Close(); }

bool Window::Open(const Options& options, std::string* error) {
  // GLFW allows this before glfwInit, and it must come first for a failed start to be recorded.
  glfwSetErrorCallback(RecordGlfwError);
  lastGlfwError.clear();
  if (!glfwInit()) {
    if (error)
      *error = "no display available: " +
               (lastGlfwError.empty() ? std::string("the window system did not start") : lastGlfwError);
    return false;
  }
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  // macOS gives a 3.x core context only when forward compatibility is requested.
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
  window_ = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!window_) {
    if (error) *error = "cannot create an OpenGL 3.3 core window: " + lastGlfwError;
    // Close does nothing while window_ is null, so the successful glfwInit has to be undone here.
    glfwTerminate();
    return false;
  }
  // Set before the callbacks so they can find this object, which must keep its address while the
  // window is open.
  glfwSetWindowUserPointer(window_, this);
  glfwMakeContextCurrent(window_);
  // The swap interval belongs to the current context, so this follows glfwMakeContextCurrent.
  glfwSwapInterval(1);
  glfwSetMouseButtonCallback(window_, OnMouseButton);
  glfwSetCursorPosCallback(window_, OnCursor);
  glfwSetKeyCallback(window_, OnKey);
  glfwSetWindowFocusCallback(window_, OnFocus);
  glfwSetFramebufferSizeCallback(window_, OnFramebufferSize);
  // The size callback reports only later changes, so the starting size is read here.
  glfwGetFramebufferSize(window_, &fbWidth_, &fbHeight_);
  return true;
}

void Window::Close() {
  if (!window_) return;
  glfwDestroyWindow(window_);
  // Clearing the pointer makes a second Close, such as the destructor's, do nothing.
  window_ = nullptr;
  glfwTerminate();
}

bool Window::ShouldClose() const { return !window_ || glfwWindowShouldClose(window_); }

void Window::PollEvents() {
  if (!window_) return;
  glfwPollEvents();
  glfwGetFramebufferSize(window_, &fbWidth_, &fbHeight_);
  // A minimised window can report a zero framebuffer; the scene then keeps its last usable size.
  if (scene_ && fbWidth_ > 0 && fbHeight_ > 0) {
    scene_->screen.width = fbWidth_;
    scene_->screen.height = fbHeight_;
  }
}

void Window::SwapBuffers() {
  if (window_) glfwSwapBuffers(window_);
}

double Window::Now() { return glfwGetTime(); }

// Scales window coordinates to framebuffer pixels and flips y. With an 800x600 window and a
// 1600x1200 framebuffer, (100, 50) scales by 2 and becomes (200, 1200 - 100) = (200, 1100). A
// window dimension of zero uses a scale of 1, avoiding a division by zero.
Vec2 WindowToPixels(double x, double y, int windowWidth, int windowHeight, int framebufferWidth,
                    int framebufferHeight) {
  const double sx = windowWidth > 0 ? static_cast<double>(framebufferWidth) / windowWidth : 1.0;
  const double sy = windowHeight > 0 ? static_cast<double>(framebufferHeight) / windowHeight : 1.0;
  return {static_cast<float>(x * sx), static_cast<float>(framebufferHeight - y * sy)};
}

Vec2 Window::ToPixels(double x, double y) const {
  int ww = 1, wh = 1;
  glfwGetWindowSize(window_, &ww, &wh);
  return WindowToPixels(x, y, ww, wh, fbWidth_, fbHeight_);
}

void Window::OnMouseButton(GLFWwindow* w, int button, int action, int) {
  Window* self = Self(w);
  if (!self || !self->scene_ || button != GLFW_MOUSE_BUTTON_LEFT) return;
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  const Vec2 p = self->ToPixels(x, y);
  if (action == GLFW_PRESS) {
    self->dragging_ = true;
    self->scene_->input.QueuePointer({PointerPhase::Down, p, 0});
  } else if (action == GLFW_RELEASE && self->dragging_) {
    // A release counts only while dragging_ is set, so one arriving after focus loss has already
    // ended the drag queues no second Up.
    self->dragging_ = false;
    self->scene_->input.QueuePointer({PointerPhase::Up, p, 0});
  }
}

void Window::OnCursor(GLFWwindow* w, double x, double y) {
  Window* self = Self(w);
  if (!self || !self->scene_) return;
  const Vec2 p = self->ToPixels(x, y);
  self->scene_->input.SetMousePosition(p);
  if (self->dragging_) self->scene_->input.QueuePointer({PointerPhase::Drag, p, 0});
}

bool Window::IsFullscreen() const { return window_ && glfwGetWindowMonitor(window_) != nullptr; }

void Window::ToggleFullscreen() {
  if (!window_) return;
  if (IsFullscreen()) {
    // windowed_ holds x, y, width and height, in that order, as saved on entering fullscreen.
    glfwSetWindowMonitor(window_, nullptr, windowed_[0], windowed_[1], windowed_[2], windowed_[3], GLFW_DONT_CARE);
    return;
  }
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
  // Without a monitor or video mode the window stays as it is.
  if (!mode) return;
  // Must be read before the switch, after which the window has the monitor's position and size.
  glfwGetWindowPos(window_, &windowed_[0], &windowed_[1]);
  glfwGetWindowSize(window_, &windowed_[2], &windowed_[3]);
  glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

void Window::OnKey(GLFWwindow* w, int glfwKey, int, int action, int mods) {
  Window* self = Self(w);
  // F11, or Alt+Enter, switches between the window and the whole screen.
  const bool fullscreenKey = glfwKey == GLFW_KEY_F11 || (glfwKey == GLFW_KEY_ENTER && (mods & GLFW_MOD_ALT));
  if (self && fullscreenKey && action == GLFW_PRESS) {
    self->ToggleFullscreen();
    return;
  }
  Key key{};
  // Repeats are dropped because a held key stays down from its press until its release.
  if (!self || !self->scene_ || action == GLFW_REPEAT || !MapKey(glfwKey, &key)) return;
  self->scene_->input.SetKey(key, action == GLFW_PRESS);
}

void Window::OnFocus(GLFWwindow* w, int focused) {
  Window* self = Self(w);
  if (!self) return;
  // A drag does not survive losing focus: end it so nothing stays pressed.
  if (!focused && self->dragging_ && self->scene_) {
    self->dragging_ = false;
    double x = 0, y = 0;
    glfwGetCursorPos(w, &x, &y);
    self->scene_->input.QueuePointer({PointerPhase::Up, self->ToPixels(x, y), 0});
  }
  // Runs after the Up is queued, so listeners are told of the focus change once the drag has
  // ended.
  self->focusChanged.Invoke(focused == GLFW_TRUE);
}

void Window::OnFramebufferSize(GLFWwindow* w, int width, int height) {
  Window* self = Self(w);
  if (!self) return;
  self->fbWidth_ = width;
  self->fbHeight_ = height;
}

}  // namespace engine
