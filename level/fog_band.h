#pragma once
// Road pieces, gates and obstacles fade into the fog below their own height: each
// renderer's own material instances get a fog band 12.5 to 7.5 units below the object.
#include <vector>

#include "engine/render/mesh_renderer.h"

inline void ApplyFogBand(const std::vector<engine::MeshRenderer*>& renderers, float height) {
  for (engine::MeshRenderer* mr : renderers) {
    if (!mr) continue;
    for (engine::Material& m : mr->materials) {
      m.SetFloat("_FogMinHeight", height - 12.5f);
      m.SetFloat("_FogMaxHeight", height - 7.5f);
    }
  }
}
