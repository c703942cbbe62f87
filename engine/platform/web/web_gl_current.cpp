// The current context of a page is its canvas's WebGL context.
#include <emscripten/html5.h>

#include <cstdint>

#include "engine/platform/gl_current.h"

namespace engine::gl_current {

Contexts Now() {
  Contexts c;
  c.egl = reinterpret_cast<void*>(static_cast<intptr_t>(emscripten_webgl_get_current_context()));
  return c;
}

}  // namespace engine::gl_current
