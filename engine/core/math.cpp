/*
 * Builds and reads rotations and provides small clamping and blending helpers, with degrees at the
 * interface and radians inside. EulerDegrees and ToEulerDegrees share one axis order, y times x
 * times z, so a change to either must be mirrored in the other. Normalized turns very short
 * vectors into zero, which LookRotation relies on to detect a missing direction. The define has to
 * precede the gtx include, which GLM refuses without it.
 */
#define GLM_ENABLE_EXPERIMENTAL
#include "engine/core/math.h"

#include <glm/gtx/quaternion.hpp>

#include <cmath>

namespace engine {

Vec3 Normalized(const Vec3& v) {
  const float len = glm::length(v);
  return len > kNormalizeEpsilon ? v / len : Vec3{0.f};
}

Vec2 Normalized(const Vec2& v) {
  const float len = glm::length(v);
  return len > kNormalizeEpsilon ? v / len : Vec2{0.f};
}

Quat AngleAxis(float degrees, const Vec3& axis) { return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis)); }

Quat EulerDegrees(const Vec3& e) { return AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward); }

// fmod keeps the sign, so -30 becomes 330. A tiny negative such as -0.000001 rounds up to exactly
// 360 when 360 is added, and the last test brings it back to 0.
static float WrapDegrees(float a) {
  a = std::fmod(a, 360.f);
  if (a < 0.f) a += 360.f;
  if (a >= 360.f) a -= 360.f;
  return a;
}

Vec3 ToEulerDegrees(const Quat& q) {
  // m = Ry * Rx * Rz; with m[row][col]: m12 = -sin x, m02/m22 give y, m10/m11 give z.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  // Rounding can push the element just past 1, where asin would return NaN.
  const float sx = Clamp(-at(1, 2), -1.f, 1.f);
  // asin covers -90 to 90, so other pitches come back as an equivalent triple: (120, 0, 0) reads
  // as (60, 180, 180).
  float x = std::asin(sx);
  float y, z;
  // Near the poles cos x nears zero and with it the four elements used here, so atan2 would work
  // on noise. The other branch keeps the combined turn: x 90, y 30, z 10 gives y 20, z 0.
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: fold z into y.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.f;
  }
  return {WrapDegrees(x * kRad2Deg), WrapDegrees(y * kRad2Deg), WrapDegrees(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const Vec3 f = Normalized(forward);
  if (f == Vec3{0.f}) return kIdentity;
  // The operand order matters: up (0,1,0) cross forward (0,0,1) gives +x, the right axis.
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) <= kNormalizeEpsilon) {
    // Forward parallel to up: the shortest turn from +z onto forward.
    return glm::rotation(kForward, f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

float MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself prevents overshoot and endless jitter around it.
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float AngleBetween(const Vec3& a, const Vec3& b) {
  const float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
  if (denom < 1e-15f) return 0.f;
  return std::acos(Clamp(glm::dot(a, b) / denom, -1.f, 1.f)) * kRad2Deg;
}

}  // namespace engine
