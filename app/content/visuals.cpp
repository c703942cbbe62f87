/*
 * Gives an object a mesh and a renderer, either on an existing object or on a new child created
 * first.
 */
#include "app/content/visuals.h"

namespace content {

engine::MeshRenderer* AttachVisual(engine::GameObject* object, std::shared_ptr<engine::Mesh> mesh,
                                   const std::string& shader, const engine::Color& color) {
  object->AddComponent<engine::MeshFilter>()->mesh = std::move(mesh);
  auto* renderer = object->AddComponent<engine::MeshRenderer>();
  // The colour goes on the material and not into the mesh, so one shared mesh can serve objects of
  // different colours, as the tree crowns do.
  renderer->material().shader = shader;
  renderer->material().color = color;
  return renderer;
}

engine::MeshRenderer* AddVisual(engine::Scene& scene, engine::Transform* parent, const std::string& name,
                                std::shared_ptr<engine::Mesh> mesh, const std::string& shader,
                                const engine::Color& color) {
  return AttachVisual(scene.CreateObject(name, parent), std::move(mesh), shader, color);
}

}  // namespace content
