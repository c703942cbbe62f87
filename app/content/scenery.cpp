#include "app/content/scenery.h"

#include <cmath>
#include <random>

#include "app/content/camera_fade.h"
#include "app/content/visuals.h"
#include "engine/core/scene.h"
#include "engine/render/primitives.h"
#include "level/generate_level.h"
#include "player/player.h"

using engine::Color;
using engine::Vec3;

namespace content {

std::shared_ptr<engine::Mesh> MakeRadialDisc(float radius, int segments, int rings, const Color& centre,
                                             const Color& edge) {
  auto m = std::make_shared<engine::Mesh>();
  segments = std::max(segments, 3);
  rings = std::max(rings, 1);
  m->vertices.push_back(Vec3(0.f));
  m->colors.push_back(centre);
  for (int r = 1; r <= rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings);
    const Color c{centre.r + (edge.r - centre.r) * t, centre.g + (edge.g - centre.g) * t,
                  centre.b + (edge.b - centre.b) * t, centre.a + (edge.a - centre.a) * t};
    for (int s = 0; s < segments; ++s) {
      const float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(segments);
      m->vertices.push_back({std::cos(a) * radius * t, 0.f, std::sin(a) * radius * t});
      m->colors.push_back(c);
    }
  }
  m->normals.assign(m->vertices.size(), Vec3{0.f, 1.f, 0.f});
  m->uv.assign(m->vertices.size(), engine::Vec2(0.f));
  const auto at = [segments](int ring, int s) {
    return static_cast<uint32_t>(1 + (ring - 1) * segments + (s % segments));
  };
  for (int s = 0; s < segments; ++s) m->triangles.insert(m->triangles.end(), {0u, at(1, s + 1), at(1, s)});
  for (int r = 2; r <= rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = at(r - 1, s), b = at(r - 1, s + 1), c = at(r, s), d = at(r, s + 1);
      m->triangles.insert(m->triangles.end(), {a, d, c, a, b, d});
    }
  m->MarkChanged();
  return m;
}

void Scenery::Awake() {
  engine::Scene& s = scene();
  auto* ground =
      AddVisual(s, &transform(), "Ground", MakeRadialDisc(260.f, 48, 6, Color{0.78f, 0.93f, 0.84f, 1.f}, skyColor),
                "unlit", Color{1.f, 1.f, 1.f, 1.f});
  ground_ = &ground->transform();
  // The shadow: dark in the middle, gone at the rim, drawn over the road.
  auto* shadow = AddVisual(s, &transform(), "BlobShadow",
                           MakeRadialDisc(0.8f, 32, 4, Color{0.25f, 0.12f, 0.3f, 0.5f}, Color{0.25f, 0.12f, 0.3f, 0.f}),
                           "unlit", Color{1.f, 1.f, 1.f, 0.99f});  // below 1: drawn with the see-through surfaces
  shadow_ = &shadow->transform();
  trees_ = &s.CreateObject("Trees", &transform())->transform();
}

void Scenery::PlantTrees() {
  for (engine::Transform* child : std::vector<engine::Transform*>(trees_->Children()))
    scene().Destroy(&child->gameObject());
  const std::vector<Vec3>& road = generator->roadPoints;
  if (road.size() < 2) return;
  // The trees' own random numbers, from the road's shape, so the game's random source and
  // with it the level layouts stay as they are.
  std::mt19937 rng(static_cast<unsigned>(road.size() * 7919u + static_cast<unsigned>(std::abs(road.back().x) * 13.f)));
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  static const Color crowns[] = {
      {0.62f, 0.86f, 0.70f, 1.f}, {0.78f, 0.70f, 0.95f, 1.f}, {1.f, 0.78f, 0.62f, 1.f}, {0.55f, 0.80f, 0.88f, 1.f}};
  const auto trunk = engine::MakeCylinder(0.18f, 1.f, 10);
  groundY_ = road.front().y;
  for (const Vec3& p : road) groundY_ = std::min(groundY_, p.y);
  groundY_ -= groundDepth;
  const auto crown = engine::MakeSphere(1.f, 16, 10);
  float walked = 0.f;
  for (size_t i = 1; i < road.size(); ++i) {
    const Vec3 step = road[i] - road[i - 1];
    walked += glm::length(step);
    if (walked < treeSpacing) continue;
    walked = 0.f;
    Vec3 side{step.z, 0.f, -step.x};
    const float len = glm::length(side);
    if (len < 1e-4f) continue;
    side /= len;
    for (float sign : {-1.f, 1.f}) {
      if (unit(rng) < 0.25f) continue;
      const float away = roadClearance + unit(rng) * 9.f;
      Vec3 base = road[i] + side * (sign * away);
      const float rise = base.y - groundY_;  // the road's height above the meadow here
      base.y = groundY_;
      // Trees stand clear of every part of the road, also where it bends back.
      bool clear = true;
      for (size_t k = 0; k < road.size() && clear; k += 2) {
        const Vec3 d = road[k] - base;
        if (d.x * d.x + d.z * d.z < roadClearance * roadClearance) clear = false;
      }
      if (!clear) continue;
      const float size = 1.2f + unit(rng) * 1.3f;
      engine::GameObject* tree = scene().CreateObject("Tree", trees_);
      tree->transform().SetPosition(base);
      // Every crown reaches up to about the road beside it, so that it is seen from the road.
      const float stem = std::max(size * 1.4f, rise - size * 1.5f);
      auto* t = AddVisual(scene(), &tree->transform(), "Trunk", trunk, "lit", Color{0.72f, 0.55f, 0.50f, 1.f});
      t->transform().SetLocalScale({1.f + stem * 0.02f, stem, 1.f + stem * 0.02f});
      t->transform().SetLocalPosition({0.f, stem * 0.5f, 0.f});
      auto* c =
          AddVisual(scene(), &tree->transform(), "Crown", crown, "lit", crowns[static_cast<size_t>(unit(rng) * 3.99f)]);
      c->transform().SetLocalScale(Vec3(size));
      c->transform().SetLocalPosition({0.f, stem + size * 0.6f, 0.f});
      tree->AddComponent<FadeNearCamera>();
    }
  }
}

void Scenery::LateUpdate() {
  if (!player || !generator) return;
  const std::vector<Vec3>& road = generator->roadPoints;
  if (!road.empty() && (road.size() != plantedFor_ || road.back() != plantedLast_)) {
    plantedFor_ = road.size();
    plantedLast_ = road.back();
    PlantTrees();
  }
  const Vec3 blob = player->transform().Position();
  // The meadow keeps under the blob but stays at its level's height, below the whole road.
  ground_->SetPosition({blob.x, groundY_, blob.z});
  // The shadow lies on the road under the blob, as wide as the blob is.
  shadow_->SetPosition(blob + Vec3{0.f, 0.03f, 0.f});
  shadow_->SetRotation(player->transform().Rotation());
  const Vec3 scale = player->transform().LocalScale();
  const float w = std::clamp(std::max(scale.x, scale.z), 0.5f, 2.5f);
  shadow_->SetLocalScale({w, 1.f, w});
  shadow_->gameObject().SetActive(player->gameObject().ActiveSelf() && !player->gameJelly.empty());
}

}  // namespace content
