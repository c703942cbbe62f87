/*
 * Builds the playable dungeon: one room object carries the surface, its collider and the shooting
 * control, and child nodes supply the balls that shape floor, walls and pillars. The walker and
 * its camera are created separately and linked to the control by pointer. The mesh is built once
 * at the end, and a matching input script walks, turns and shoots through the finished room.
 */
#include "demo/dungeon_scene.h"

#include <cmath>

#include "demo/demo_parts.h"
#include "demo/orbital_move.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"

using engine::Color;
using engine::Key;
using engine::Vec3;

namespace {

constexpr float kHalfRoom = 6.f;
// Smaller than the ball radius of 1.3, so neighbouring balls overlap deeply; a much wider step
// could open gaps in floor and walls.
constexpr float kStep = 1.2f;
constexpr float kBallRadius = 1.3f;

// Only places the node; the surface shows it after the next CreateMesh.
void AddNode(engine::Scene& scene, engine::Transform* parent, const Vec3& at, const Color& color) {
  engine::GameObject* o = scene.CreateObject("Stone", parent);
  o->transform().SetLocalPosition(at);
  auto* node = o->AddComponent<MetaballNode>();
  node->baseRadius = kBallRadius;
  node->baseColor = color;
}

}  // namespace

DungeonScene BuildDungeonScene(engine::Scene& scene) {
  demo::AddSystems(scene);
  DungeonScene d;

  engine::GameObject* room = scene.CreateObject("Dungeon");
  auto* filter = room->AddComponent<engine::MeshFilter>();
  auto* renderer = room->AddComponent<engine::MeshRenderer>();
  renderer->material().shader = "lit";
  renderer->material().SetFloat("_Glossiness", 12.f);
  // Sits on the same object as the seed because the control looks for the collider on the
  // surface's own object.
  room->AddComponent<engine::MeshCollider>();
  d.seed = room->AddComponent<DungeonSeed>();
  d.seed->meshFilter = filter;
  d.seed->bAutoGridSize = true;
  d.seed->autoGridQuarity = 0.25f;

  // Floor tiles in two tones, walls three stones high, four pillars.
  const Color floorA{0.58f, 0.52f, 0.47f, 1.f}, floorB{0.5f, 0.45f, 0.42f, 1.f};
  const Color wall{0.66f, 0.6f, 0.52f, 1.f}, pillar{0.46f, 0.5f, 0.62f, 1.f};
  // Rounded rather than truncated, so a quotient just under 10 doesn't lose a row. 12 / 1.2 gives
  // n = 10, and as the loops include both ends there are 11 balls a side, from -6 to 6, or 121
  // floor balls.
  const int n = static_cast<int>(std::lround(2.f * kHalfRoom / kStep));
  for (int i = 0; i <= n; ++i)
    for (int k = 0; k <= n; ++k) {
      const float x = -kHalfRoom + kStep * static_cast<float>(i), z = -kHalfRoom + kStep * static_cast<float>(k);
      AddNode(scene, &room->transform(), {x, -1.2f, z}, (i + k) % 2 ? floorA : floorB);
      const bool edge = i == 0 || k == 0 || i == n || k == n;
      // The rim has 40 of the 121 positions, so three levels make 120 wall balls, at heights 0,
      // 1.2 and 2.4 above the floor layer at -1.2.
      if (edge)
        for (int level = 0; level < 3; ++level)
          AddNode(scene, &room->transform(), {x, 0.f + kStep * static_cast<float>(level), z}, wall);
    }
  for (const Vec3 base :
       {Vec3(-2.6f, 0.f, -2.6f), Vec3(2.6f, 0.f, -2.6f), Vec3(-2.6f, 0.f, 2.6f), Vec3(2.6f, 0.f, 2.6f)})
    for (int level = 0; level < 3; ++level) {
      engine::GameObject* o = scene.CreateObject("Pillar", &room->transform());
      // Spacing equals the radius, 0.9, so the three balls of a pillar overlap into one column.
      o->transform().SetLocalPosition(base + Vec3(0.f, 0.9f * static_cast<float>(level), 0.f));
      auto* node = o->AddComponent<MetaballNode>();
      node->baseRadius = 0.9f;
      node->baseColor = pillar;
    }

  // A lantern circling the middle of the room.
  engine::GameObject* lantern = scene.CreateObject("Lantern");
  lantern->transform().SetPosition({0.f, 2.4f, 0.f});
  engine::GameObject* orb = scene.CreateObject("Orb", &lantern->transform());
  orb->AddComponent<engine::MeshFilter>()->mesh = engine::MakeSphere(0.18f);
  auto* orbLook = orb->AddComponent<engine::MeshRenderer>();
  orbLook->material().shader = "unlit";
  orbLook->material().color = {1.f, 0.86f, 0.45f, 1.f};
  auto* orbit = orb->AddComponent<OrbitalMove>();
  orbit->Radius = 2.2f;
  orbit->AngularVelocityDegrees = 40.f;

  demo::Walker w = demo::MakeWalker(scene, {0.f, 0.4f, -4.f}, 12.f);
  w.camera->skyTopColor = {0.08f, 0.07f, 0.14f, 1.f};
  w.camera->skyBottomColor = {0.3f, 0.24f, 0.3f, 1.f};
  w.camera->backgroundColor = w.camera->skyBottomColor;
  auto* fp = w.body->AddComponent<FPControl>();
  fp->myCamera = w.camera;
  fp->cc = w.cc;
  fp->rotSpeed = 0.004f;
  d.walker = fp;

  d.dungeon = room->AddComponent<DungeonControl>();
  d.dungeon->myCamera = w.camera;
  d.dungeon->metaball = d.seed;
  d.dungeon->audioSource = room->AddComponent<engine::AudioSource>();
  d.dungeon->audioSource->clip = engine::clips::Pop();
  // The end colour has alpha 0, so the sparks are set to fade out as well as change hue.
  d.dungeon->hitPS = demo::BurstEffect({1.f, 0.8f, 0.35f, 1.f}, {0.9f, 0.3f, 0.1f, 0.f}, 28, 3.f, false);

  // Must follow all the AddNode calls and the pillars. It also has to happen before the control's
  // Start, which gives the collider the mesh that exists by then.
  d.seed->CreateMesh();
  return d;
}

DemoScript DungeonDemoScript() {
  DemoScript s;
  s.holds = {{Key::W, 0.2, 1.4}, {Key::D, 2.6, 3.2}, {Key::W, 4.6, 5.4}, {Key::S, 6.5, 7.0}};
  s.sweeps = {{1.6, 2.4, {-160.f, 0.f}}, {3.4, 4.0, {260.f, -40.f}}, {5.6, 6.2, {-200.f, 60.f}}};
  // Each shot falls in a pause between a walk and a turn: the first, at 1.5, comes after W is
  // released at 1.4 and before the sweep starts at 1.6. Keep the gaps when retiming, or shots are
  // fired on the move.
  s.presses = {{Key::Space, 1.5}, {Key::Space, 2.5}, {Key::Space, 3.3},
               {Key::Space, 4.2}, {Key::Space, 5.5}, {Key::Space, 6.4}};
  // Matches the end of the last hold; an unbounded headless demo run derives its frame count from
  // it.
  s.length = 7.0;
  return s;
}
