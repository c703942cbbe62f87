// Shots: the weapons' sounds and placement, the sculpting surface's attack, and the dungeon's
// added balls.
#include <gtest/gtest.h>

#include "demo/dungeon_control.h"
#include "demo/dungeon_seed.h"
#include "demo/weapon.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

using engine::Vec3;

namespace {

// A sculpting surface with a collider, its DungeonControl2 and a sphere brush under a body.
struct Range {
  // The scene is declared first because the initialisers below it call into it, and members are
  // built in declaration order.
  engine::Scene scene;
  engine::GameObject* ground = scene.CreateObject("ground");
  IncrementalModeling* surface = nullptr;
  DungeonControl2* dungeon = nullptr;
  engine::MeshCollider* collider = nullptr;
  Range() {
    engine::AudioDevice::Instance().Mute("test");
    ground->AddComponent<engine::MeshFilter>();
    collider = ground->AddComponent<engine::MeshCollider>();
    surface = ground->AddComponent<IncrementalModeling>();
    surface->fixedBounds = {Vec3(0.f), Vec3(2.f)};
    surface->gridSize = 0.2f;
    dungeon = ground->AddComponent<DungeonControl2>();
    dungeon->metaball = surface;
    dungeon->audioSource = ground->AddComponent<engine::AudioSource>();
    dungeon->audioSource->clip = engine::clips::Thump();
  }
  // The brush is a component of the body it is given, so it takes its place from that body's
  // transform: a weapon that moves its body moves the brush too. The typed pointer is returned so
  // that a test can set its radius or extents before shooting.
  template <class Brush>
  Brush* BrushOn(engine::GameObject* body) {
    auto* b = body->AddComponent<Brush>();
    b->im = surface;
    return b;
  }
};

// Returns a factory and creates nothing by itself. The lambda keeps only the pointer to the name,
// so pass a string literal or something else that outlives it. An effect starts at (9, 9, 9), far
// from the shots, so finding it at a shot's end proves that it was moved there.
engine::Template<engine::ParticleSystem> Effect(const char* name) {
  return [name](engine::Scene& scene) {
    engine::GameObject* o = scene.CreateObject(name);
    o->transform().SetPosition({9.f, 9.f, 9.f});  // where the template happens to stand
    return o->AddComponent<engine::ParticleSystem>();
  };
}

// Runs the same equip and shoot three ways: a source without clips, a source with both clips, and
// clips without a source. Only the middle one may count plays, while the shot reaches the surface
// in all three.
TEST(Weapon, SoundsPlayOnlyWithASourceAndAClip) {
  Range r;
  engine::GameObject* body = r.scene.CreateObject("body");
  auto* gun = r.scene.CreateObject("gun")->AddComponent<SphereGun>();
  gun->weaponBody = body;
  gun->brush = r.BrushOn<IMBrushSphere>(body);
  gun->audioSource = gun->gameObject().AddComponent<engine::AudioSource>();
  gun->OnEquip();
  gun->Shoot(*r.dungeon, Vec3(0.f, 0.f, -3.f), Vec3(0.f));
  EXPECT_EQ(gun->audioSource->PlayCount(), 0);
  // Each shot leaves one entry in the brush history, which makes its size a shot counter that does
  // not depend on sound.
  EXPECT_EQ(r.surface->_brushHistory.size(), 1u);  // the silent weapon still shoots

  gun->equipAudio = engine::clips::Click();
  gun->shotAudio = engine::clips::Pop();
  gun->OnEquip();
  EXPECT_EQ(gun->audioSource->LastPlayed(), gun->equipAudio.get());
  gun->Shoot(*r.dungeon, Vec3(0.f, 0.f, -3.f), Vec3(0.f));
  EXPECT_EQ(gun->audioSource->LastPlayed(), gun->shotAudio.get());
  // One play for the equip and one for the shot; the two calls made before the clips were set
  // added nothing.
  EXPECT_EQ(gun->audioSource->PlayCount(), 2);

  gun->audioSource = nullptr;  // clips but no source: silent, no failure
  gun->OnEquip();
  gun->Shoot(*r.dungeon, Vec3(0.f, 0.f, -3.f), Vec3(0.f));
  EXPECT_EQ(r.surface->_brushHistory.size(), 3u);
}

// The gun carries its brush to the target, then the surface is rebuilt there and its collider is
// given the new mesh. The gun has no audio source of its own here, so the one play counted below
// comes from the dungeon's source.
TEST(SphereGun, GrowsTheSurfaceWhereTheShotLands) {
  Range r;
  engine::GameObject* body = r.scene.CreateObject("body");
  auto* gun = r.scene.CreateObject("gun")->AddComponent<SphereGun>();
  gun->weaponBody = body;
  auto* brush = r.BrushOn<IMBrushSphere>(body);
  brush->radius = 0.8f;
  gun->brush = brush;
  gun->hitPS = Effect("hit");
  const Vec3 to{0.5f, -0.3f, 0.2f};
  gun->Shoot(*r.dungeon, Vec3(0.f, 0.f, -5.f), to);
  EXPECT_EQ(body->transform().Position(), to);
  EXPECT_EQ(r.dungeon->audioSource->PlayCount(), 1);
  // This has to be an ASSERT, because the lines after it dereference the mesh.
  ASSERT_TRUE(r.surface->Mesh());
  EXPECT_GT(r.surface->Mesh()->VertexCount(), 0u);
  EXPECT_EQ(r.collider->sharedMesh, r.surface->Mesh());
  // Nothing was on the surface before, so the mesh is this one ball and its bounds centre on the
  // shot. The tolerance of 0.1 is half of a 0.2 grid cell.
  EXPECT_NEAR(r.surface->Mesh()->bounds.center.x, to.x, 0.1f);
  engine::GameObject* hit = r.scene.Find("hit");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->transform().Position(), to);
  // The shot came in at a slant, yet the effect keeps the identity rotation (w comes first in the
  // constructor): a hit is placed but not turned.
  EXPECT_EQ(hit->transform().Rotation(), engine::Quat(1.f, 0.f, 0.f, 0.f));
}

// Unlike the sphere gun, this one leaves its body at the shooter's end and turns it along the
// shot. The brush hangs on a child in front of the body, so both the place and the direction
// decide where it carves.
TEST(TunnelGun, StandsAtTheShooterFacingTheTargetAndCarves) {
  Range r;
  engine::GameObject* shaper = r.scene.CreateObject("shaper");
  r.surface->AddBox(shaper->transform(), Vec3(1.5f), 1.f, 0.2f);  // a block to dig through
  // The count is copied now because the shot changes the mesh.
  const size_t solid = r.surface->Mesh()->VertexCount();
  engine::GameObject* body = r.scene.CreateObject("body");
  engine::GameObject* tip = r.scene.CreateObject("tip", &body->transform());
  // With the body at z = -3 and facing +z, a tip 3 units ahead lands at z = 0.
  tip->transform().SetLocalPosition({0.f, 0.f, 3.f});
  auto* brush = r.BrushOn<IMBrushBox>(tip);
  brush->extents = {0.4f, 0.4f, 3.f};
  brush->bSubtract = true;
  auto* gun = r.scene.CreateObject("gun")->AddComponent<TunnelGun>();
  gun->weaponBody = body;
  gun->brush = brush;
  gun->hitPS = Effect("hit");
  gun->shootPS = Effect("shoot");
  const Vec3 from{0.f, 0.f, -3.f}, to{0.f, 0.f, -1.5f};
  gun->Shoot(*r.dungeon, from, to);
  EXPECT_EQ(body->transform().Position(), from);
  // Both vectors have length 1, so their dot product reaches 1 only when they point the same way.
  EXPECT_NEAR(glm::dot(body->transform().Forward(), Vec3(0.f, 0.f, 1.f)), 1.f, 1e-5f);
  // A subtracting brush is recorded with a negative power. The entry to look at is the last one,
  // since the shot came after the block.
  EXPECT_EQ(r.surface->_brushHistory.back().powerScale, -1.f);
  EXPECT_GT(r.surface->Mesh()->VertexCount(), solid);  // the tunnel's walls are new surface
  EXPECT_EQ(r.scene.Find("hit")->transform().Position(), to);
  EXPECT_EQ(r.scene.Find("shoot")->transform().Position(), from);
  EXPECT_NEAR(glm::dot(r.scene.Find("shoot")->transform().Forward(), Vec3(0.f, 0.f, 1.f)), 1.f, 1e-5f);
}

// The order matters: the seed builds its mesh first, a frame then lets the dungeon hand that mesh
// to the collider, and only then is a cell added and everything compared again.
TEST(DungeonControl, AddCellGrowsTheSeedAndItsCollider) {
  engine::AudioDevice::Instance().Mute("test");
  engine::Scene scene;
  engine::GameObject* room = scene.CreateObject("room");
  room->AddComponent<engine::MeshFilter>();
  auto* collider = room->AddComponent<engine::MeshCollider>();
  auto* seed = room->AddComponent<DungeonSeed>();
  seed->gridSize = 0.1f;
  engine::GameObject* stone = scene.CreateObject("stone", &room->transform());
  stone->AddComponent<MetaballNode>();
  // A node of another seed is not this dungeon's.
  engine::GameObject* other = scene.CreateObject("other");
  other->AddComponent<engine::MeshFilter>();
  other->AddComponent<DungeonSeed>();
  scene.CreateObject("foreign", &other->transform())->transform().SetPosition({0.f, 5.f, 0.f});
  scene.Find("foreign")->AddComponent<MetaballNode>();
  seed->CreateMesh();
  EXPECT_EQ(seed->metaballs.size(), 1u);
  const size_t before = seed->Mesh()->VertexCount();

  auto* dungeon = room->AddComponent<DungeonControl>();
  dungeon->metaball = seed;
  dungeon->audioSource = room->AddComponent<engine::AudioSource>();
  dungeon->audioSource->clip = engine::clips::Pop();
  dungeon->hitPS = Effect("hit");
  // A step of zero seconds runs a frame for the new components without moving the clock.
  scene.Step(0.f);
  EXPECT_EQ(collider->sharedMesh, seed->Mesh());

  dungeon->AddCell({1.2f, 0.f, 0.f}, 0.8f);
  // The new ball is found by its object's name. The first ball sits on an object called "stone",
  // so the two cannot be confused.
  engine::GameObject* added = scene.Find("MetaballNode");
  ASSERT_NE(added, nullptr);
  // The ball has no parent, yet the seed counts it below, so an added cell does not need to be a
  // child of the room.
  EXPECT_EQ(added->transform().Parent(), nullptr);
  EXPECT_EQ(added->GetComponent<MetaballNode>()->baseRadius, 0.8f);
  EXPECT_EQ(seed->metaballs.size(), 2u);
  // Only a difference is asked for: the new ball may merge with the stone, so the count need not
  // grow by a fixed amount.
  EXPECT_NE(seed->Mesh()->VertexCount(), before);
  EXPECT_EQ(collider->sharedMesh, seed->Mesh());
  EXPECT_EQ(dungeon->audioSource->PlayCount(), 1);
  EXPECT_EQ(scene.Find("hit")->transform().Position(), Vec3(1.2f, 0.f, 0.f));
}

}  // namespace
