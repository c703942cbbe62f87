// The first-person walkers: look angles, turning limits, walking and falling, weapon cycling.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/demo_parts.h"
#include "demo/fp_control.h"
#include "demo/weapon.h"
#include "engine/audio/audio_device.h"
#include "engine/core/transform.h"

using engine::Key;
using engine::Vec3;

namespace {

constexpr float kPi = 3.14159265f;

struct WalkerScene {
  engine::Scene scene;
  demo::Walker w;
  explicit WalkerScene(const Vec3& cameraEuler) {
    demo::AddSystems(scene);
    w = demo::MakeWalker(scene, Vec3(0.f), 0.f);
    w.camera->transform().SetEulerAngles(cameraEuler);
  }
  void Frame() { scene.Step(1.f / 60.f); }
};

TEST(FPControl, FirstFrameKeepsTheCameraDirection) {
  for (const Vec3 euler : {Vec3(0.f), Vec3(20.f, 60.f, 0.f), Vec3(-30.f, -150.f, 0.f), Vec3(0.f, 180.f, 0.f)}) {
    WalkerScene s(euler);
    const Vec3 before = s.w.camera->transform().Forward();
    auto* fp = s.w.body->AddComponent<FPControl>();
    fp->myCamera = s.w.camera;
    s.Frame();
    const Vec3 after = s.w.camera->transform().Forward();
    EXPECT_NEAR(glm::dot(before, after), 1.f, 1e-5f) << euler.x << "," << euler.y;
    EXPECT_NEAR(fp->Phi(), std::asin(before.y), 1e-5f);
    EXPECT_NEAR(fp->Theta(), std::atan2(before.z, before.x), 1e-5f);
  }
}

// Theta wraps by one full turn past +-pi, phi stops at +-1 radian however far the mouse goes.
TEST(FPControl, ThetaWrapsAndPhiIsClamped) {
  struct Case {
    Vec3 euler;
    engine::Vec2 mouseMove;  // pixels, rotSpeed 1 radian per pixel
    float theta, phi;
  };
  const Case cases[] = {
      {{0.f, -90.f, 0.f}, {-0.1f, 0.f}, -kPi + 0.1f, 0.f},  // looking -x: theta pi, turning further left
      {{0.f, -90.f, 0.f}, {0.1f, 0.f}, kPi - 0.1f, 0.f},
      {{0.f, 0.f, 0.f}, {kPi / 2.f, 0.f}, 0.f, 0.f},  // from +z (pi/2) right to +x
      {{0.f, 0.f, 0.f}, {0.f, 5.f}, kPi / 2.f, 1.f},
      {{0.f, 0.f, 0.f}, {0.f, -3.f}, kPi / 2.f, -1.f},
  };
  for (const Case& c : cases) {
    WalkerScene s(c.euler);
    auto* fp = s.w.body->AddComponent<FPControl>();
    fp->myCamera = s.w.camera;
    s.scene.input.SetMousePosition({100.f, 100.f});
    s.Frame();
    s.scene.input.SetMousePosition(engine::Vec2(100.f, 100.f) + c.mouseMove);
    s.Frame();
    EXPECT_NEAR(fp->Theta(), c.theta, 1e-4f) << c.mouseMove.x << "," << c.mouseMove.y;
    EXPECT_NEAR(fp->Phi(), c.phi, 1e-4f);
    EXPECT_GT(fp->Theta(), -kPi);
    EXPECT_LE(fp->Theta(), kPi);
    EXPECT_NEAR(s.w.camera->transform().Forward().y, std::sin(c.phi), 1e-4f);
  }
}

// Walking follows the camera's view on the ground plane; with nothing below, the walker falls
// at 3 units per second.
TEST(FPControl, WalksAlongTheViewAndFallsSteadily) {
  WalkerScene s(Vec3(30.f, 90.f, 0.f));  // looking down toward +x
  auto* fp = s.w.body->AddComponent<FPControl>();
  fp->myCamera = s.w.camera;
  fp->cc = s.w.cc;
  s.scene.input.SetKey(Key::W, true);
  s.scene.input.SetKey(Key::D, true);  // and sideways to the right (-z when facing +x)
  for (int i = 0; i < 60; ++i) s.Frame();
  const Vec3 p = s.w.body->transform().Position();
  EXPECT_NEAR(p.x, 3.f, 0.1f);
  EXPECT_NEAR(p.z, -3.f, 0.1f);
  EXPECT_NEAR(p.y, -3.f, 0.1f);
}

class RecordingWeapon : public Weapon {
 public:
  int shots = 0;
  engine::Vec3 from{0.f}, to{0.f};

 protected:
  void DoShoot(DungeonControl2&, const engine::Vec3& f, const engine::Vec3& t) override {
    ++shots;
    from = f;
    to = t;
  }
};

TEST(FPControl2, CyclesWeaponsFromTheFirstFrameAndOnEitherShift) {
  engine::AudioDevice::Instance().Mute("test");
  WalkerScene s(Vec3(0.f));
  auto* fp = s.w.body->AddComponent<FPControl2>();
  fp->myCamera = s.w.camera;
  std::vector<RecordingWeapon*> weapons;
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* o = s.scene.CreateObject("weapon");
    auto* weapon = o->AddComponent<RecordingWeapon>();
    weapon->animator = o->AddComponent<engine::Animator>();
    weapons.push_back(weapon);
    fp->weapons.push_back(weapon);
  }
  EXPECT_EQ(fp->CurrentWeaponIndex(), -1);
  s.Frame();
  EXPECT_EQ(fp->CurrentWeaponIndex(), 0);
  EXPECT_TRUE(weapons[0]->animator->GetBool("EQUIP"));
  const int expected[] = {1, 2, 0, 1};
  const Key shifts[] = {Key::LeftShift, Key::RightShift, Key::LeftShift, Key::RightShift};
  for (int i = 0; i < 4; ++i) {
    s.scene.input.SetKey(shifts[i], true);
    s.Frame();
    s.scene.input.SetKey(shifts[i], false);
    s.Frame();
    EXPECT_EQ(fp->CurrentWeaponIndex(), expected[i]);
    EXPECT_EQ(fp->CurrentWeapon(), weapons[static_cast<size_t>(expected[i])]);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(weapons[static_cast<size_t>(k)]->animator->GetBool("EQUIP"), k == expected[i]);
  }
  // Holding Shift changes once, not every frame.
  s.scene.input.SetKey(Key::LeftShift, true);
  for (int i = 0; i < 5; ++i) s.Frame();
  EXPECT_EQ(fp->CurrentWeaponIndex(), 2);
}

// Space fires the current weapon along the screen centre at the sculpting surface it hits,
// from the camera's position, skipping the walker's own capsule.
TEST(FPControl2, SpaceShootsTheCurrentWeaponAtTheSurfaceAhead) {
  engine::AudioDevice::Instance().Mute("test");
  WalkerScene s(Vec3(0.f));
  engine::GameObject* wall = s.scene.CreateObject("wall");
  wall->transform().SetPosition({0.f, 0.6f, 5.f});
  wall->AddComponent<engine::BoxCollider>()->size = {10.f, 10.f, 1.f};
  wall->AddComponent<DungeonControl2>();
  auto* fp = s.w.body->AddComponent<FPControl2>();
  fp->myCamera = s.w.camera;
  fp->cc = s.w.cc;
  auto* weapon = s.scene.CreateObject("gun")->AddComponent<RecordingWeapon>();
  fp->weapons = {weapon};
  s.Frame();
  s.scene.input.SetKey(Key::Space, true);
  s.Frame();
  ASSERT_EQ(weapon->shots, 1);
  EXPECT_NEAR(weapon->to.z, 4.5f, 1e-3f);
  EXPECT_NEAR(weapon->from.x, s.w.camera->transform().Position().x, 1e-4f);
  EXPECT_NEAR(weapon->to.y, s.w.camera->transform().Position().y, 1e-3f);
  // With nothing ahead, nothing is fired.
  s.scene.DestroyImmediate(wall);
  s.scene.input.SetKey(Key::Space, false);
  s.Frame();
  s.scene.input.SetKey(Key::Space, true);
  s.Frame();
  EXPECT_EQ(weapon->shots, 1);
}

}  // namespace
