#pragma once
// The mesh holder (shared mesh) and the renderer (enabled flag and its own material instances).
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/geometry/mesh.h"

namespace engine {

// Holds the mesh an object draws. The mesh is shared: replacing it releases the old one
// as soon as nothing else holds it.
class MeshFilter final : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  bool HasFrameHooks() const override { return false; }
};

// Draws the object's MeshFilter mesh with one material per sub-mesh (one here).
// `enabled` (Component) switches drawing on and off.
class MeshRenderer final : public Component {
 public:
  bool HasFrameHooks() const override { return false; }
  std::vector<Material> materials{Material{}};
  Material& material() { return materials.front(); }
  const Material& material() const { return materials.front(); }
  bool castShadows = false;
};

}  // namespace engine
