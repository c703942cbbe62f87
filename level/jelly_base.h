#pragma once
// The part of a jelly piece that level generation needs to place and clear pickups.
// The player's piece class derives from it, so the level does not depend on the player.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

class JellyBase : public engine::Component {
 public:
  // The piece's scene object (cloned for new pieces, destroyed when the level is cleared).
  engine::GameObject* jellyGo = nullptr;
  // The piece's transform.
  engine::Transform* jellyT = nullptr;
  // The piece's own mesh renderer.
  engine::MeshRenderer* jellyMr = nullptr;
};
