#pragma once
// Which GL context is current on this thread, kept apart from the engine headers because
// the X11 headers behind GLX define macros (None, Bool) that clash with ordinary names.

namespace engine::gl_current {

struct Contexts {
  void* egl = nullptr;  // headless runs
  void* glx = nullptr;  // X11 windows
  bool Same(const Contexts& o) const { return (egl && egl == o.egl) || (glx && glx == o.glx); }
};

Contexts Now();

}  // namespace engine::gl_current
