// Dear ImGui's OpenGL 3 renderer backend, compiled from the sources that ship with the
// library package and loading GL through epoxy (the renderer's loader). Polygon mode is
// left out so that the same code runs on OpenGL ES 3 contexts; a browser build uses the
// backend's own OpenGL ES 3 setting, with WebGL 2's functions.
#if defined(__EMSCRIPTEN__)
#define IMGUI_IMPL_OPENGL_ES3
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#undef GL_POLYGON_MODE
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#endif
#include JELLYRUN_IMGUI_OPENGL3_SOURCE
