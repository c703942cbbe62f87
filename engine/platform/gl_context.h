#pragma once
// A GL context without a window, for headless runs and tests: EGL on Mesa's surfaceless
// platform. It asks for OpenGL 3.3 core and falls back to OpenGL ES 3.0.
#include <string>

namespace engine {

class HeadlessGlContext {
 public:
  HeadlessGlContext() = default;
  ~HeadlessGlContext();
  HeadlessGlContext(const HeadlessGlContext&) = delete;
  HeadlessGlContext& operator=(const HeadlessGlContext&) = delete;

  // Creates the context and makes it current; on failure returns false and says why.
  // `gles` asks for OpenGL ES 3.0 straight away (the browser and phone subset).
  bool Create(std::string* error, bool gles = false);
  bool IsGles() const { return gles_; }
  bool Valid() const { return context_ != nullptr; }
  void MakeCurrent();
  void Release();
  // "OpenGL 3.3 core, <renderer name>" style description of the context.
  std::string Describe() const;

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  bool gles_ = false;
};

}  // namespace engine
