// The drawing's list of a scene's components of one type: in object order, and up to date after
// components come, objects go and another scene takes the place of the last one.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_components.h"

using namespace engine;

namespace {

TEST(SceneComponents, FollowsTheSceneAsComponentsComeAndObjectsGo) {
  Scene scene;
  GameObject* a = scene.CreateObject("a");
  auto* a1 = a->AddComponent<ParticleSystem>();
  auto* a2 = a->AddComponent<ParticleSystem>();
  scene.CreateObject("plain");
  GameObject* b = scene.CreateObject("b");
  auto* b1 = b->AddComponent<ParticleSystem>();

  SceneComponents<ParticleSystem> all;
  SceneComponents<ParticleSystem> first(true);
  EXPECT_EQ(all.Of(scene), (std::vector<ParticleSystem*>{a1, a2, b1}));
  EXPECT_EQ(first.Of(scene), (std::vector<ParticleSystem*>{a1, b1}));

  GameObject* c = scene.CreateObject("c");
  auto* c1 = c->AddComponent<ParticleSystem>();
  EXPECT_EQ(all.Of(scene), (std::vector<ParticleSystem*>{a1, a2, b1, c1}));

  scene.Destroy(a);
  scene.Step(1.f / 60.f);  // frees it
  EXPECT_EQ(all.Of(scene), (std::vector<ParticleSystem*>{b1, c1}));
  EXPECT_EQ(first.Of(scene), (std::vector<ParticleSystem*>{b1, c1}));
}

TEST(SceneComponents, AnotherSceneAtTheSameAddressIsFoundAnew) {
  std::optional<Scene> scene;
  SceneComponents<MeshRenderer> renderers(true);
  scene.emplace();
  auto* old = scene->CreateObject("old")->AddComponent<MeshRenderer>();
  ASSERT_EQ(renderers.Of(*scene), (std::vector<MeshRenderer*>{old}));

  // The same address and, from the same steps, the same component version: only the old
  // components' lives tell the list apart.
  scene.reset();
  scene.emplace();
  auto* one = scene->CreateObject("one")->AddComponent<MeshRenderer>();
  auto* two = scene->CreateObject("two")->AddComponent<MeshRenderer>();
  EXPECT_EQ(renderers.Of(*scene), (std::vector<MeshRenderer*>{one, two}));
}

}  // namespace
