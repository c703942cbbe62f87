// Dear ImGui's OpenGL 3 renderer backend, compiled from the sources that ship with the
// library package and loading GL through epoxy (the renderer's loader). Polygon mode is
// left out so that the same code runs on OpenGL ES 3 contexts.
#include <epoxy/gl.h>
#undef GL_POLYGON_MODE
#define IMGUI_IMPL_OPENGL_LOADER_CUSTOM
#include JELLYRUN_IMGUI_OPENGL3_SOURCE
