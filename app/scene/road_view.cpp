#include "app/scene/road_view.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "level/enemy.h"
#include "player/player.h"

using engine::Vec3;

bool TrackCoordinates(const Player& player, const Vec3& p, float ahead, float& along, float& lateral) {
  if (!player.interpolation) return false;
  // Only the stretch just ahead is searched; anything farther away in a straight line is off it.
  const Vec3 fromBlob = p - player.followPoint.position;
  const float reach = ahead + 4.f;
  if (glm::dot(fromBlob, fromBlob) > reach * reach) return false;
  const float d0 = player.followPoint.distance;
  float best = 1e9f;
  for (float a = d0 - 2.f; a <= d0 + ahead; a += 0.5f) {
    Vec3 dir = player.followPoint.direction;
    const Vec3 pos = player.interpolation->GetPosition(std::max(0.f, a), dir);
    const Vec3 side = engine::SideVector(dir);
    const float sideLen2 = glm::dot(side, side);
    if (sideLen2 < 1e-6f) continue;
    const Vec3 rel = p - pos;
    const float lat = glm::dot(rel, side) / sideLen2;
    const Vec3 offLine = rel - side * lat;
    const float gap = glm::dot(offLine, offLine);
    if (gap < best) {
      best = gap;
      along = a;
      lateral = lat;
    }
  }
  return best < 1.5f;
}

float ObstacleHalfWidth(Enemy& e) {
  float half = 0.05f;
  for (engine::Collider* c : e.gameObject().GetComponentsInChildren<engine::Collider>()) {
    const Vec3 scale = glm::abs(c->transform().LossyScale());
    float reach = 0.f;
    if (const auto* box = dynamic_cast<const engine::BoxCollider*>(c))
      reach = 0.5f * std::max(box->size.x * scale.x, box->size.z * scale.z);
    else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(c))
      reach = capsule->radius * std::max(scale.x, scale.z);
    else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(c))
      reach = sphere->radius * std::max(scale.x, scale.z);
    const Vec3 local = e.transform().InverseTransformPoint(c->transform().TransformPoint(c->center));
    half = std::max(half, std::abs(local.x) + reach);
  }
  return half;
}

float BlobHalfWidth(const Player& player) {
  float half = 0.2f;
  for (const engine::Ref<Jelly>& ref : player.gameJelly) {
    const Jelly* piece = ref.Get();
    if (!piece) continue;
    const auto* box = piece->gameObject().GetComponent<engine::BoxCollider>();
    if (!box) continue;
    const Vec3 local = player.transform().InverseTransformPoint(piece->transform().Position());
    const float scale = std::abs(piece->transform().LossyScale().x);
    half = std::max(half, std::abs(local.x) + 0.5f * box->size.x * scale);
  }
  return half;
}
