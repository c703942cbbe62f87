#pragma once
// Shorthands for the scene content: objects that draw a mesh with one material.
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"

namespace content {

// Shader of everything that stands on the road: lit, and faded into the fog band below it.
inline const char* kRoadShader = "road";

// A child object of `parent` drawing `mesh` with a material of `shader` and `color`.
engine::MeshRenderer* AddVisual(engine::Scene& scene, engine::Transform* parent, const std::string& name,
                                std::shared_ptr<engine::Mesh> mesh, const std::string& shader,
                                const engine::Color& color);

// The same renderer and filter on an existing object.
engine::MeshRenderer* AttachVisual(engine::GameObject* object, std::shared_ptr<engine::Mesh> mesh,
                                   const std::string& shader, const engine::Color& color);

}  // namespace content
