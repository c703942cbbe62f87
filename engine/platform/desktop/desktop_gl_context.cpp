/*
 * Gets a windowless GL context from EGL by opening the surfaceless display, then trying a short
 * list of APIs in order until one context can be made current. Each refusal is added to one text,
 * which becomes the error if the list runs out. Every failure goes through the same release path,
 * so a failed creation leaves no display or context recorded.
 */
#include "engine/platform/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <vector>

#include <fmt/format.h>

namespace engine {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace {

// eglGetError also resets the stored error, so this must be called straight after the failing call
// and once per failure.
std::string EglErrorText() { return fmt::format("EGL error 0x{:04x}", static_cast<unsigned>(eglGetError())); }

// Only the extension entry point is used: the loader aborts on a core EGL 1.5 call it
// cannot route, and the extension is there whenever any platform display is.
EGLDisplay OpenSurfacelessDisplay(std::string* why) {
  // Asking with EGL_NO_DISPLAY queries the client extensions, which are available before any
  // display is open.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base")) {
    *why = "EGL offers no platform displays (EGL_EXT_platform_base); is an EGL vendor such as Mesa installed?";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) *why = "no EGL surfaceless display (is Mesa's EGL installed?): " + EglErrorText();
  return d;
}

}  // namespace

HeadlessGlContext::~HeadlessGlContext() { Release(); }

bool HeadlessGlContext::Create(std::string* error, bool onlyGles) {
  // Release returns at once while display_ is null, so this also serves failures before a display
  // was found.
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    Release();
    return false;
  };
  std::string why;
  EGLDisplay display = OpenSurfacelessDisplay(&why);
  if (display == EGL_NO_DISPLAY) return fail(why);
  display_ = display;
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail("eglInitialize failed: " + EglErrorText());

  struct Attempt {
    EGLenum api;
    EGLint renderable;
    bool gles;
    std::vector<EGLint> attribs;
  };
  // Order is preference: desktop core first, ES second. With onlyGles the first entry is skipped,
  // leaving ES as the sole attempt.
  const Attempt attempts[] = {
      {EGL_OPENGL_API,
       EGL_OPENGL_BIT,
       false,
       {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE}},
      {EGL_OPENGL_ES_API,
       EGL_OPENGL_ES3_BIT,
       true,
       {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE}},
  };
  std::string tried;
  for (const Attempt& a : attempts) {
    if (onlyGles && !a.gles) continue;
    if (!eglBindAPI(a.api)) {
      tried += " bind API failed (" + EglErrorText() + ");";
      continue;
    }
    const EGLint configAttribs[] = {
        EGL_RED_SIZE, 8,       EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_RENDERABLE_TYPE,
        a.renderable, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // No match is not fatal: the context draws to no EGL surface, so it can be created without a
    // config where EGL allows that.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) config = nullptr;
    EGLContext ctx = eglCreateContext(display, config ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, a.attribs.data());
    if (ctx == EGL_NO_CONTEXT) {
      tried += fmt::format(" {} context refused ({});", a.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core", EglErrorText());
      continue;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
      tried += " eglMakeCurrent failed (" + EglErrorText() + ");";
      // context_ is not set yet, so Release could not find this context; it has to be destroyed
      // here before the next attempt.
      eglDestroyContext(display, ctx);
      continue;
    }
    context_ = ctx;
    gles_ = a.gles;
    return true;
  }
  return fail("no GL context on the EGL surfaceless display:" + tried);
}

void HeadlessGlContext::MakeCurrent() {
  if (context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

void HeadlessGlContext::Release() {
  if (!display_) return;
  // EGL delays destroying a context that is still current, so it is unbound first.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  // The display is shared by every context of the process (EGL hands out one handle per
  // platform), so it stays initialised for the others.
  context_ = nullptr;
  display_ = nullptr;
}

std::string HeadlessGlContext::Describe() const {
  if (!context_) return "no context";
  // glGetString reads the thread's current context, so this one must be current; a null answer is
  // shown as "?".
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return fmt::format("{} ({})", version ? version : "?", renderer ? renderer : "?");
}

}  // namespace engine
