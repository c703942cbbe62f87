/*
 * Reads the calling thread's current EGL and GLX contexts, null where there is none.
 */
#include "engine/platform/gl_current.h"

#include <epoxy/egl.h>
#include <epoxy/glx.h>

namespace engine::gl_current {

Contexts Now() {
  Contexts c;
  c.egl = eglGetCurrentContext();
  c.glx = reinterpret_cast<void*>(glXGetCurrentContext());
  return c;
}

}  // namespace engine::gl_current
