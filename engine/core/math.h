#pragma once
// Vector and rotation helpers shared by the engine and the game.
// Coordinates are left-handed: x right, y up, z forward. Game code speaks degrees.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kNormalizeEpsilon = 0.00001f;
constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

inline const Vec3 kForward{0.f, 0.f, 1.f};
inline const Vec3 kUp{0.f, 1.f, 0.f};
inline const Vec3 kRight{1.f, 0.f, 0.f};
inline const Quat kIdentity{1.f, 0.f, 0.f, 0.f};

// A vector of length not above 0.00001 normalises to the zero vector.
Vec3 Normalized(const Vec3& v);
Vec2 Normalized(const Vec2& v);

// The horizontal part of a direction turned +90 degrees about y: (x, y, z) -> (z, 0, -x), not normalised.
inline Vec3 SideVector(const Vec3& d) { return {d.z, 0.f, -d.x}; }

// Rotation from Euler angles in degrees, applied about z, then x, then y.
Quat EulerDegrees(const Vec3& euler);
inline Quat EulerDegrees(float x, float y, float z) { return EulerDegrees(Vec3{x, y, z}); }
// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of EulerDegrees.
Vec3 ToEulerDegrees(const Quat& q);

// Rotation whose forward (+z) axis is `forward` and whose up axis leans toward `up`.
// A zero forward gives the identity; a forward parallel to `up` turns +z onto it directly.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);

// Rotation of `degrees` about `axis`.
Quat AngleAxis(float degrees, const Vec3& axis);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float Lerp(float a, float b, float t);              // t clamped to [0, 1]
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);   // t clamped to [0, 1]
Quat Slerp(const Quat& a, const Quat& b, float t);  // t clamped to [0, 1]
float MoveTowards(float current, float target, float maxDelta);
// Angle between two vectors in degrees, 0 when either is zero.
float AngleBetween(const Vec3& a, const Vec3& b);

}  // namespace engine
