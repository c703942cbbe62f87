#pragma once
// The camera component and its projection math (no GL here, so game code can measure
// screen positions without a graphics context). Left-handed: the camera looks along its
// local +z, x is right and y is up.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

class Scene;

class Camera : public Component {
 public:
  float fieldOfView = 60.f;   // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  // Clear colour, and the sky gradient drawn behind everything (top of the screen to the
  // bottom). The fog band fades toward skyBottomColor, the colour at the horizon.
  Color backgroundColor{0.55f, 0.78f, 0.95f, 1.f};
  Color skyTopColor{0.38f, 0.66f, 0.96f, 1.f};
  Color skyBottomColor{0.86f, 0.93f, 1.f, 1.f};
  // The main camera is the first active, enabled camera tagged "MainCamera", else the
  // first active, enabled camera at all.
  bool IsMain() const { return gameObject().CompareTag("MainCamera"); }

  static Camera* Main(const Scene& scene);

  // World -> camera space (the inverse of the camera's position and rotation; scale is ignored).
  Mat4 WorldToCameraMatrix() const;
  // Camera space -> clip space for the given aspect ratio (width / height).
  Mat4 ProjectionMatrix(float aspect) const;

  // Pixels of a screen of the given size, origin bottom-left, y up; z is the distance in
  // front of the camera in scene units (negative behind it).
  Vec3 WorldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const;
  // The same on the scene's screen (scene.screen.width x height).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
};

// The pure math behind Camera, for callers without a camera component.
Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearPlane, float farPlane);
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
Vec3 ProjectToScreen(const Mat4& viewProjection, const Mat4& view, const Vec3& world, int width, int height);

}  // namespace engine
