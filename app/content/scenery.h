#pragma once
// What lies around the road: a pastel meadow below it that keeps under the blob and fades
// into the sky at the horizon, round pastel trees on both sides of each new road, and a soft
// shadow under the blob.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/geometry/mesh.h"

class GenerateLevel;
class Player;

namespace content {

// A flat disc in x-z facing +y; its vertex colours go from `centre` to `edge` across rings.
std::shared_ptr<engine::Mesh> MakeRadialDisc(float radius, int segments, int rings, const engine::Color& centre,
                                             const engine::Color& edge);

class Scenery : public engine::Component {
 public:
  Player* player = nullptr;
  GenerateLevel* generator = nullptr;
  float groundDepth = 4.f;     // the meadow's depth below the road's lowest point
  float treeSpacing = 9.f;     // units along the road between trees on each side
  float roadClearance = 4.5f;  // no tree nearer the road's middle than this
  engine::Color skyColor{1.f, 0.90f, 0.95f, 1.f};

  void Awake() override;
  void LateUpdate() override;

 private:
  void PlantTrees();
  engine::Transform* ground_ = nullptr;
  engine::Transform* shadow_ = nullptr;
  engine::Transform* trees_ = nullptr;
  float groundY_ = -4.f;
  size_t plantedFor_ = 0;
  engine::Vec3 plantedLast_{0.f};
};

}  // namespace content
