#include "app/content/camera_fade.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"

namespace content {

namespace {
std::vector<FadeNearCamera*>& Markers() {
  static std::vector<FadeNearCamera*> markers;
  return markers;
}
}  // namespace

FadeNearCamera::FadeNearCamera() { Markers().push_back(this); }

FadeNearCamera::~FadeNearCamera() {
  auto& all = Markers();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<FadeNearCamera*>& FadeNearCamera::All() { return Markers(); }

void FadeNearCamera::Collect() {
  faded.clear();
  for (engine::MeshRenderer* mr : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
    const engine::Transform* owner = &mr->transform();
    while (owner && !owner->gameObject().GetComponent<FadeNearCamera>()) owner = owner->Parent();
    if (owner != &transform()) continue;
    const float alpha = mr->material().MainColor().a;
    faded.push_back({mr, alpha, alpha});
  }
}

namespace {
// Distance from `p` to the segment from `a` to `b`.
float SegmentDistance(const engine::Vec3& p, const engine::Vec3& a, const engine::Vec3& b) {
  const engine::Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.f ? engine::Clamp01(glm::dot(p - a, ab) / len2) : 0.f;
  return glm::length(p - (a + ab * t));
}

// True when the renderer's bounding sphere is farther than `far` from the eye and clear of both
// sight lines: most of the scene, told apart without inverting a matrix.
// `sightReach` is the length of the longer sight line: a sphere farther than that from the eye
// is clear of both lines.
bool OutOfTheWay(FadeNearCamera::Faded& f, const engine::Vec3& eye, const engine::Vec3& foot,
                 const engine::Vec3& middle, float far, float sightReach) {
  const auto* filter = f.renderer->gameObject().GetComponent<engine::MeshFilter>();
  if (!filter || !filter->mesh) return true;
  const engine::Transform& t = f.renderer->transform();
  const uint64_t placement = t.PlacementVersion();
  if (placement != f.spherePlacement || filter->mesh.get() != f.sphereMesh ||
      filter->mesh->Version() != f.sphereMeshVersion) {
    const engine::Bounds& b = filter->mesh->bounds;
    const engine::Mat4 m = t.LocalToWorldMatrix();
    const float scale =
        std::max({glm::length(engine::Vec3(m[0])), glm::length(engine::Vec3(m[1])), glm::length(engine::Vec3(m[2]))});
    f.sphereCentre = engine::Vec3{m * engine::Vec4(b.center, 1.f)};
    f.sphereRadius = glm::length(b.extents) * scale;
    f.spherePlacement = placement;
    f.sphereMesh = filter->mesh.get();
    f.sphereMeshVersion = filter->mesh->Version();
  }
  const engine::Vec3& centre = f.sphereCentre;
  const float radius = f.sphereRadius;
  const float gap = glm::length(centre - eye) - radius;
  if (gap <= far) return false;
  // Beyond both sight lines' reach (with a margin for rounding), the lines cannot come near it.
  if (gap > sightReach * 1.001f + 1e-3f) return true;
  return SegmentDistance(centre, eye, foot) > radius && SegmentDistance(centre, eye, middle) > radius;
}
}  // namespace

float CameraFade::Visibility(const engine::MeshRenderer& renderer, const engine::Vec3& eye, float near, float far) {
  const auto* filter = renderer.gameObject().GetComponent<engine::MeshFilter>();
  if (!filter || !filter->mesh) return 1.f;
  const engine::Bounds& b = filter->mesh->bounds;
  // The eye in the renderer's own space, its distance to the box measured back in world units
  // (the box's corners taken to world space would give a looser box for a turned object).
  const engine::Transform& t = renderer.transform();
  const engine::Vec3 local = t.InverseTransformPoint(eye);
  const engine::Vec3 nearest = glm::clamp(local, b.center - b.extents, b.center + b.extents);
  const float distance = glm::length(t.TransformPoint(nearest) - eye);
  return engine::Clamp01((distance - near) / std::max(far - near, 1e-3f));
}

bool CameraFade::Blocks(const engine::MeshRenderer& renderer, const engine::Vec3& eye, const engine::Vec3& look) {
  const auto* filter = renderer.gameObject().GetComponent<engine::MeshFilter>();
  if (!filter || !filter->mesh) return false;
  const engine::Bounds& b = filter->mesh->bounds;
  const engine::Transform& t = renderer.transform();
  // The line in the box's own space, clipped against its three pairs of faces.
  const engine::Vec3 from = t.InverseTransformPoint(eye), to = t.InverseTransformPoint(look);
  const engine::Vec3 d = to - from, lo = b.center - b.extents, hi = b.center + b.extents;
  float enter = 0.f, leave = 1.f;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::fabs(d[axis]) < 1e-6f) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    float a = (lo[axis] - from[axis]) / d[axis], c = (hi[axis] - from[axis]) / d[axis];
    if (a > c) std::swap(a, c);
    enter = std::max(enter, a);
    leave = std::min(leave, c);
    if (enter > leave) return false;
  }
  return true;
}

void CameraFade::LateUpdate() {
  const engine::Vec3 eye = transform().Position();
  const bool looking = target && target->gameObject().ActiveInHierarchy();
  const engine::Vec3 foot = looking ? target->TransformPoint({0.f, 0.1f, 0.f}) : eye;
  const engine::Vec3 middle = looking ? target->TransformPoint({0.f, targetHeight, 0.f}) : eye;
  const float sightReach = std::max(glm::length(foot - eye), glm::length(middle - eye));
  for (FadeNearCamera* marker : FadeNearCamera::All()) {
    if (&marker->scene() != &scene() || !marker->gameObject().ActiveInHierarchy()) continue;
    if (marker->faded.empty()) marker->Collect();
    const float near = marker->fadeNear >= 0.f ? marker->fadeNear : fadeNear;
    const float far = marker->fadeFar >= 0.f ? marker->fadeFar : fadeFar;
    // An object standing in the way is seen through as a whole, not just the part in the way.
    bool blocking = false;
    for (FadeNearCamera::Faded& f : marker->faded) {
      f.clear = !f.renderer->gameObject().ActiveInHierarchy() || OutOfTheWay(f, eye, foot, middle, far, sightReach);
      if (f.clear) continue;
      if (looking && (Blocks(*f.renderer, eye, foot) || Blocks(*f.renderer, eye, middle))) blocking = true;
    }
    for (FadeNearCamera::Faded& f : marker->faded) {
      engine::Material& m = f.renderer->material();
      // The material as left last frame still has the alpha shown then; only a change is read.
      const bool untouched = m.PropertiesVersion() == f.seenProperties && m.color.a == f.seenColorAlpha;
      const float alpha = untouched ? f.shownAlpha : m.MainColor().a;
      // A colour changed since the last frame is the object's own doing (an effect playing).
      if (std::fabs(alpha - f.shownAlpha) > 1e-6f) f.ownAlpha = alpha;
      float seen = f.clear ? 1.f : Visibility(*f.renderer, eye, near, far);
      if (blocking) seen = std::min(seen, marker->throughAlpha >= 0.f ? marker->throughAlpha : throughAlpha);
      const float shown = f.ownAlpha * seen;
      if (shown != alpha) {
        engine::Color c = m.MainColor();
        c.a = shown;
        m.SetColor("_Color", c);
      }
      f.shownAlpha = shown;
      f.seenProperties = m.PropertiesVersion();
      f.seenColorAlpha = m.color.a;
    }
  }
}

}  // namespace content
