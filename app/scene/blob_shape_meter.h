#pragma once
// Watches how much the blob reads as one jelly: in every frame in which all its pieces are
// seated, the number of separate pieces of its surface mesh and its compactness (the mesh's
// volume over its convex hull's), the worst of each kept per shape and per piece count.
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"

class Player;
class StaticMetaballSeed;

struct BlobShapeWorst {
  int frames = 0;
  int worstPieces = 0;
  float lowestCompactness = 1.f;
  void Add(int pieces, float compactness);
};

struct BlobShapeFigures {
  BlobShapeWorst all;
  std::map<std::string, BlobShapeWorst> byShape;  // "tall", "low", "round"
  std::map<int, BlobShapeWorst> byCount;          // seated pieces
  nlohmann::json ToJson() const;
};

class BlobShapeMeter : public engine::Component {
 public:
  Player* player = nullptr;
  StaticMetaballSeed* seed = nullptr;  // the blob's surface; found under the player when unset
  BlobShapeFigures figures;

  // "tall" above a shape ratio of 1.15, "low" below 1/1.15, else "round".
  static std::string ShapeName(float ratio);
  // True when every live piece of the blob sits in its slot (none flying, no mode switch).
  static bool Seated(const Player& player);

  void Reset() { figures = BlobShapeFigures{}; }
  void Start() override;
  // After the frame's surface build.
  void LateUpdate() override;
};
