// The follow camera, the orbit and the self-removing effect.
#include <gtest/gtest.h>

#include "demo/far_camera.h"
#include "demo/hit_ps_control.h"
#include "demo/orbital_move.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"

using engine::Vec3;

namespace {

TEST(FarCamera, KeepsItsFirstOffsetToTheTarget) {
  engine::Scene scene;
  engine::GameObject* target = scene.CreateObject("target");
  target->transform().SetPosition({1.f, 0.f, 0.f});
  engine::GameObject* cam = scene.CreateObject("cam");
  cam->transform().SetPosition({1.f, 4.f, -6.f});
  cam->AddComponent<FarCamera>()->target = target;
  // The first step must come before the target moves, as the offset (0, 4, -6) is taken from the
  // positions found then. The target then moves by (4, 1, 2), and so does the camera, from (1, 4,
  // -6) to (5, 5, -4).
  scene.Step(0.02f);
  target->transform().SetPosition({5.f, 1.f, 2.f});
  scene.Step(0.02f);
  EXPECT_EQ(cam->transform().Position(), Vec3(5.f, 5.f, -4.f));
}

TEST(OrbitalMove, StartsSquareToItsAxisAndTurnsAtItsRate) {
  struct Case {
    Vec3 axis, start;
  };
  // An axis nearer x than y takes y to build the start direction, else x.
  const Case cases[] = {{{0.f, 1.f, 0.f}, {0.f, 0.f, -2.f}}, {{1.f, 0.f, 0.f}, {0.f, 0.f, 2.f}}};
  for (const Case& c : cases) {
    engine::Scene scene;
    engine::GameObject* centre = scene.CreateObject("centre");
    centre->transform().SetPosition({3.f, 0.f, 0.f});
    engine::GameObject* o = scene.CreateObject("orbiter", &centre->transform());
    auto* orbit = o->AddComponent<OrbitalMove>();
    orbit->Axis = c.axis;
    orbit->Radius = 2.f;
    orbit->AngularVelocityDegrees = 90.f;
    // A step of no time lets the component set up its start direction without turning.
    scene.Step(0.f);
    EXPECT_NEAR(glm::length(orbit->StartPosition() - c.start), 0.f, 1e-5f);
    for (int i = 0; i < 50; ++i) scene.Step(0.02f);  // one second: a quarter turn
    // 50 steps of 0.02 s at 90 degrees a second make 90 degrees. The orbiter is a child of the
    // centre, so its local position leaves out the centre's own (3, 0, 0).
    EXPECT_NEAR(glm::length(o->transform().LocalPosition() - engine::AngleAxis(90.f, c.axis) * c.start), 0.f, 1e-3f);
    EXPECT_NEAR(glm::length(o->transform().LocalPosition()), 2.f, 1e-4f);
  }
}

TEST(HitPSControl, RemovesItsObjectAfterTheEffectsDuration) {
  engine::Scene scene;
  engine::GameObject* o = scene.CreateObject("hit");
  o->AddComponent<engine::ParticleSystem>()->main.duration = 0.5f;
  o->AddComponent<HitPSControl>();
  // 20 steps make 0.4 s, short of the 0.5 s duration; the ten below bring it to 0.6 s, so neither
  // check depends on the exact frame of removal.
  for (int i = 0; i < 20; ++i) scene.Step(0.02f);
  EXPECT_NE(scene.Find("hit"), nullptr);
  for (int i = 0; i < 10; ++i) scene.Step(0.02f);
  EXPECT_EQ(scene.Find("hit"), nullptr);
}

}  // namespace
