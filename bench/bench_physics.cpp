// One physics step of a level-sized scene: a road of static boxes and triggers, and a
// moving blob with kinematic pieces that touch the road and cross the triggers.
#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

using namespace engine;

static void BM_PhysicsStepLevel(benchmark::State& state) {
  Scene scene;
  PhysicsWorld& world = PhysicsWorld::Of(scene);
  const int statics = static_cast<int>(state.range(0));
  for (int i = 0; i < statics; ++i) {
    GameObject* go = scene.CreateObject("road");
    go->transform().SetPosition({static_cast<float>(i % 3) - 1.f, 0.f, static_cast<float>(i) * 2.f});
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {1.f, 1.f, 1.f};
    box->isTrigger = i % 10 == 0;
  }
  GameObject* blob = scene.CreateObject("blob");
  blob->AddComponent<SphereCollider>()->isTrigger = true;
  blob->AddComponent<Rigidbody>()->isKinematic = true;
  for (int i = 0; i < 24; ++i) {
    GameObject* piece = scene.CreateObject("piece", &blob->transform());
    piece->transform().SetLocalPosition({0.3f * static_cast<float>(i % 5 - 2), 0.3f * static_cast<float>(i / 5), 0.f});
    piece->AddComponent<SphereCollider>()->radius = 0.2f;
    piece->AddComponent<Rigidbody>()->isKinematic = true;
  }
  scene.FlushCreation();
  float z = 0.f;
  for (auto _ : state) {
    z += 0.2f;
    if (z > static_cast<float>(statics) * 2.f) z = 0.f;
    blob->transform().SetPosition({0.f, 0.5f, z});
    world.OnFixedStep(scene, 0.02f);
  }
}
BENCHMARK(BM_PhysicsStepLevel)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
