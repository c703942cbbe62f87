#pragma once
// Objects the camera may come close to (gates, obstacles, trees, pieces knocked off the blob)
// fade out as they near the lens, instead of filling the view with a wall or a blur.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Mesh;
class MeshRenderer;
}  // namespace engine

namespace content {

// Marks an object whose renderers (its own and its children's) fade near the camera.
class FadeNearCamera final : public engine::Component {
 public:
  FadeNearCamera();
  ~FadeNearCamera() override;
  bool HasFrameHooks() const override { return false; }
  // Every marker alive, of every scene, so the camera need not search its scene's objects.
  static const std::vector<FadeNearCamera*>& All();

  struct Faded {
    engine::MeshRenderer* renderer = nullptr;
    float ownAlpha = 1.f;    // the alpha the object itself gives the renderer
    float shownAlpha = 1.f;  // the alpha last set here
    // The material as the camera left it: while it keeps these, its alpha is still shownAlpha.
    uint64_t seenProperties = ~uint64_t{0};
    float seenColorAlpha = -1.f;
    // The renderer's bounding sphere in the world, kept while its placement and mesh stay.
    uint64_t spherePlacement = 0;
    const engine::Mesh* sphereMesh = nullptr;
    uint64_t sphereMeshVersion = 0;
    engine::Vec3 sphereCentre{0.f};
    float sphereRadius = 0.f;
    bool clear = true;  // this frame: nowhere near the view
  };
  std::vector<Faded> faded;
  // Distances of the fade for this object; the camera's own where not set (below 0).
  float fadeNear = -1.f;
  float fadeFar = -1.f;
  // How much of the object shows while it stands between the camera and the blob; the camera's
  // own value where not set.
  float throughAlpha = -1.f;
  // Finds the renderers again (when the object's parts were built after the marker). Parts
  // under a marker of their own are left to that one.
  void Collect();
};

// On the camera: fades every marked renderer whose bounds come within `fadeFar` of the camera,
// fully gone within `fadeNear`. Runs after everything else that sets colours in a frame.
class CameraFade : public engine::Component {
 public:
  float fadeNear = 1.5f;
  float fadeFar = 4.5f;
  // What the camera is there to show (the blob): anything standing between the camera and its
  // foot or its middle (`targetHeight` above its origin, in its own scale) is drawn
  // see-through at `throughAlpha`.
  const engine::Transform* target = nullptr;
  float targetHeight = 0.5f;
  float throughAlpha = 0.3f;

  int ExecutionOrder() const override { return 900; }
  void LateUpdate() override;
  // How much of a renderer stays visible with the camera at `eye`: 0 within `near` of it, 1
  // from `far` on.
  static float Visibility(const engine::MeshRenderer& renderer, const engine::Vec3& eye, float near, float far);
  // True when the renderer's box crosses the line from `eye` to `look`.
  static bool Blocks(const engine::MeshRenderer& renderer, const engine::Vec3& eye, const engine::Vec3& look);
};

}  // namespace content
