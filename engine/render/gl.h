#pragma once
// The GL functions: through epoxy on the desktop; a browser build has the OpenGL ES 3.0
// (WebGL 2) functions themselves.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
