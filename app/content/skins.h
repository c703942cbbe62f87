#pragma once
// The jelly skins: each a set of piece colours and a look of the blob's surface (its rim
// light and gloss). The first is free and always owned; the others are bought in the shop.
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"

class Player;
namespace engine {
class Material;
}

namespace content {

struct Skin {
  std::string name;   // kept in the progress record
  std::string title;  // shown in the shop
  int price = 0;      // coins
  std::vector<engine::Color> palette;
  engine::Color rim;
  float rimPower = 2.5f;    // lower: a wider rim
  float glossiness = 48.f;  // higher: a smaller, sharper highlight
};

const std::vector<Skin>& Skins();
// The skin of that name, or the free one for an unknown name.
const Skin& SkinNamed(const std::string& name);

// Dresses the blob: its surface material and every piece on it; pieces made later take the
// skin's colours too.
void ApplySkin(const Skin& skin, Player& player, engine::Material& surface);

}  // namespace content
