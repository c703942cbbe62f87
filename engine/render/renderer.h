#pragma once
// The GL renderer: a scene system whose OnDraw draws every active, enabled MeshRenderer
// with a MeshFilter through the main camera. The 3D image is rendered at the render
// resolution (scene.screen.renderWidth x renderHeight, times its renderScale) into an
// offscreen target, then scaled into the window framebuffer (scene.screen.width x height),
// then overlay passes run. The camera and the light reach the shaders in one uniform block
// per frame; per-object values are uploaded only when they change; GL state is kept on our
// side (GlState) and never read back.
//
// A GL context must be current whenever the renderer is created, draws or is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace engine {

class GlState;

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel
  // The pixel at x from the left and y from the BOTTOM (the screen's convention).
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4]; }
};

class Renderer : public SceneSystem {
 public:
  using OverlayPass = std::function<void(Scene&, int windowWidth, int windowHeight)>;

  // A window's frame ends in its default framebuffer. Headless contexts have none: with
  // `offscreenWindow` the renderer makes a window-sized target of its own that stands in for it.
  struct Options {
    bool offscreenWindow = false;
    std::string shaderDir;  // empty: the assets folder of this source tree
  };
  Renderer();
  explicit Renderer(Options options);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void OnDraw(Scene& scene) override;

  // Each pass is called in order after the 3D image has been scaled into the window
  // framebuffer, with the GL context current and the viewport covering the full window.
  void AddOverlayPass(OverlayPass pass);

  // The window framebuffer's pixels as the last frame left them (overlays included).
  PixelImage ReadWindow() const;
  // Writes ReadWindow() as a PNG; false (and a logged error) when the file cannot be written.
  bool SaveScreenshot(const std::string& pngPath) const;

  // The GL state this renderer and its overlay passes share (GL is never asked for it).
  GlState& Gl();

  // GL buffer objects alive for meshes (vertex and index buffers).
  size_t LiveBufferCount() const;
  size_t MeshesUploaded() const { return uploads_; }
  // GL objects (vertex arrays, buffers, targets, textures, shaders, programs) this renderer has
  // created so far; in steady play it stays put from frame to frame.
  size_t GlObjectsCreated() const;
  bool IsGles() const;
  // Frees every GL object now (call while the context is still current, before it goes):
  // first those of whoever registered with AddGlRelease (overlay passes), then its own.
  void ReleaseGl();
  // Registers a release of GL state made in this renderer's context; ReleaseGl runs it once.
  void AddGlRelease(std::function<void()> release);

  // One directional light: the direction it travels, its colour, and the ambient term.
  Vec3 lightDirection{-0.35f, -0.8f, 0.45f};
  Vec3 lightColor{0.62f, 0.62f, 0.6f};
  Vec3 ambientColor{0.5f, 0.52f, 0.56f};

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t uploads_ = 0;
  std::vector<std::function<void()>> glReleases_;
};

}  // namespace engine
