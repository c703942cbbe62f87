#pragma once
// The camera component and its projection math (no GL here, so game code can measure
// screen positions without a graphics context). Left-handed: the camera looks along its
// local +z, x is right and y is up.
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/geometry/mesh.h"

namespace engine {

// A half-line from `origin` along the unit vector `direction`.
struct Ray {
  Vec3 origin{0.f};
  Vec3 direction{0.f, 0.f, 1.f};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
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

  // The inverse: the ray from the near plane through a pixel (origin bottom-left, y up) of a
  // screen of the given size. WorldToScreenPoint of any point on it gives that pixel back.
  Ray ScreenPointToRay(const Vec2& pixel, int screenWidth, int screenHeight) const;
  Ray ScreenPointToRay(const Vec2& pixel) const;
  // The ray through the middle of the scene's screen (pixel width x 0.5, height x 0.5).
  Ray ScreenCentreRay() const;
};

// The pure math behind Camera, for callers without a camera component.
Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearPlane, float farPlane);
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
Vec3 ProjectToScreen(const Mat4& viewProjection, const Mat4& view, const Vec3& world, int width, int height);

inline Mat4 PerspectiveLH(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  if (!(aspect > 0.f)) aspect = 1.f;
  return glm::perspectiveLH_NO(fovYDegrees * kDeg2Rad, aspect, nearPlane, farPlane);
}

inline Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
  const Mat4 cameraToWorld = glm::translate(Mat4(1.f), position) * glm::mat4_cast(rotation);
  return glm::inverse(cameraToWorld);
}

inline Vec3 ProjectToScreen(const Mat4& viewProjection, const Mat4& view, const Vec3& world, int width, int height) {
  const Vec4 clip = viewProjection * Vec4(world, 1.f);
  const float depth = (view * Vec4(world, 1.f)).z;
  // A point in the camera's plane has no projection; keep it finite.
  const float w = std::abs(clip.w) < 1e-7f ? (clip.w < 0.f ? -1e-7f : 1e-7f) : clip.w;
  const float nx = clip.x / w, ny = clip.y / w;
  return {(nx * 0.5f + 0.5f) * static_cast<float>(width), (ny * 0.5f + 0.5f) * static_cast<float>(height), depth};
}

inline Camera* Camera::Main(const Scene& scene) {
  Camera* first = nullptr;
  for (const auto& object : scene.Objects()) {
    if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
    for (Camera* cam : object->GetComponents<Camera>()) {
      if (!cam->enabled) continue;
      if (cam->IsMain()) return cam;
      if (!first) first = cam;
    }
  }
  return first;
}

inline Mat4 Camera::WorldToCameraMatrix() const { return ViewMatrix(transform().Position(), transform().Rotation()); }

inline Mat4 Camera::ProjectionMatrix(float aspect) const {
  return PerspectiveLH(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

inline Vec3 Camera::WorldToScreenPoint(const Vec3& world, int screenWidth, int screenHeight) const {
  const Mat4 view = WorldToCameraMatrix();
  const float aspect = screenHeight > 0 ? static_cast<float>(screenWidth) / static_cast<float>(screenHeight) : 1.f;
  return ProjectToScreen(ProjectionMatrix(aspect) * view, view, world, screenWidth, screenHeight);
}

inline Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Screen& s = scene().screen;
  return WorldToScreenPoint(world, s.width, s.height);
}

inline Ray Camera::ScreenPointToRay(const Vec2& pixel, int screenWidth, int screenHeight) const {
  const float w = static_cast<float>(screenWidth > 0 ? screenWidth : 1);
  const float h = static_cast<float>(screenHeight > 0 ? screenHeight : 1);
  const Mat4 view = WorldToCameraMatrix();
  const Mat4 inverse = glm::inverse(ProjectionMatrix(w / h) * view);
  const float nx = pixel.x / w * 2.f - 1.f, ny = pixel.y / h * 2.f - 1.f;
  // The pixel on the near and far planes of clip space (-1 and 1 in depth), back in the world.
  const Vec4 nearPoint = inverse * Vec4(nx, ny, -1.f, 1.f);
  const Vec4 farPoint = inverse * Vec4(nx, ny, 1.f, 1.f);
  const Vec3 a = Vec3(nearPoint) / nearPoint.w, b = Vec3(farPoint) / farPoint.w;
  return Ray{a, Normalized(b - a)};
}

inline Ray Camera::ScreenPointToRay(const Vec2& pixel) const {
  const Screen& s = scene().screen;
  return ScreenPointToRay(pixel, s.width, s.height);
}

inline Ray Camera::ScreenCentreRay() const {
  const Screen& s = scene().screen;
  return ScreenPointToRay(Vec2(static_cast<float>(s.width) * 0.5f, static_cast<float>(s.height) * 0.5f), s.width,
                          s.height);
}

}  // namespace engine
