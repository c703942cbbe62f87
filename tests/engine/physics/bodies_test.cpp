// Rigid bodies: falling and resting, constraints, bodies under moving parents, joints.
#include <cmath>

#include "physics_fixture.h"

namespace physics_test {

using Bodies = PhysicsScene;

TEST_F(Bodies, FallingSphereLandsOnBoxAndRests) {
  GameObject* floor = Box("floor", {0, 0, 0}, {10, 1, 10});
  GameObject* ball = Ball("ball", {0, 3, 0}, 0.5f);
  Rigidbody* rb = Body(ball, false);
  Log(ball);
  Log(floor);
  run.Frames(20);
  EXPECT_LT(ball->transform().Position().y, 3.f - 0.5f * 9.81f * 0.16f + 0.1f);  // it fell freely at first
  run.Frames(130);
  EXPECT_NEAR(ball->transform().Position().y, 1.f, 0.03f);
  EXPECT_LT(glm::length(rb->Velocity()), 0.05f);
  EXPECT_EQ(lines, (std::vector<std::string>{"floor>C:ball", "ball>C:floor"}));
}

TEST_F(Bodies, FrozenBodyFollowsItsParentUntilConstraintsAreRemoved) {
  GameObject* blob = scene.CreateObject("blob");
  blob->transform().SetPosition({0, 5, 0});
  GameObject* piece = Ball("piece", {0, 0, 0}, 0.3f);
  piece->transform().SetParent(&blob->transform(), false);
  piece->transform().SetLocalPosition({1, 0, 0});
  Rigidbody* rb = Body(piece, false);
  rb->constraints = RigidbodyConstraints::FreezeAll;
  for (int i = 1; i <= 25; ++i) {
    blob->transform().SetPosition({0, 5, 0.1f * static_cast<float>(i)});
    run.Frame();
  }
  EXPECT_NEAR(piece->transform().Position().y, 5.f, 1e-4f);
  EXPECT_NEAR(piece->transform().Position().z, 2.5f, 1e-4f);
  EXPECT_NEAR(piece->transform().Position().x, 1.f, 1e-4f);

  piece->transform().SetParent(nullptr);
  rb->RemoveAllConstraints();
  run.Frames(25);  // 0.5 s of free fall: about 1.2 down
  EXPECT_NEAR(piece->transform().Position().y, 5.f - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_NEAR(piece->transform().Position().z, 2.5f, 1e-3f);
}

TEST_F(Bodies, RescalingAFallingBodyKeepsItsMotion) {
  GameObject* ball = Ball("ball", {0, 10, 0}, 0.5f);
  Rigidbody* rb = Body(ball, false);
  run.Frames(10);
  const float before = rb->Velocity().y;
  ball->transform().SetLocalScale({2, 2, 2});
  run.Frame();
  EXPECT_NEAR(rb->Velocity().y, before - 9.81f * 0.02f, 0.01f);
  RaycastHit hit;
  ASSERT_TRUE(world->Raycast(ball->transform().Position() + Vec3(0, 5, 0), {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 4.f, 0.01f);  // the sphere has grown to radius 1
}

TEST_F(Bodies, PerAxisConstraintsAndGravitySwitch) {
  struct Case {
    const char* name;
    RigidbodyConstraints constraints;
    bool gravity;
    Vec3 expectMoved;  // 1 where the axis should change
  };
  const Case cases[] = {
      {"free", RigidbodyConstraints::None, true, {1, 1, 0}},
      {"y frozen", RigidbodyConstraints::FreezePositionY, true, {1, 0, 0}},
      {"x frozen", RigidbodyConstraints::FreezePositionX, true, {0, 1, 0}},
      {"no gravity", RigidbodyConstraints::None, false, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    HeadlessRunner r(s, 0.02f);
    GameObject* go = s.CreateObject("body");
    go->AddComponent<SphereCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->constraints = c.constraints;
    rb->useGravity = c.gravity;
    rb->SetVelocity({2, 0, 0});
    r.Frames(10);
    const Vec3 p = go->transform().Position();
    for (int axis = 0; axis < 3; ++axis) {
      if (c.expectMoved[axis] > 0)
        EXPECT_GT(std::fabs(p[axis]), 0.05f) << "axis " << axis;
      else
        EXPECT_NEAR(p[axis], 0.f, 1e-4f) << "axis " << axis;
    }
  }
}

TEST_F(Bodies, HingeSwingsAboutItsAnchorAndFixedJointHoldsTheOffset) {
  // A pendulum hinged to the world at the origin, starting level to the right of the pivot.
  GameObject* bob = Box("bob", {1, 0, 0}, {0.2f, 0.2f, 0.2f});
  Body(bob, false);
  auto* hinge = bob->AddComponent<HingeJoint>();
  hinge->anchor = {-1, 0, 0};
  hinge->axis = {0, 0, 1};
  // A second box welded to the bob.
  GameObject* rider = Box("rider", {1, 0.5f, 0}, {0.2f, 0.2f, 0.2f});
  Body(rider, false);
  auto* weld = rider->AddComponent<FixedJoint>();
  weld->connectedBody = bob->GetComponent<Rigidbody>();
  run.Frames(15);
  const Vec3 p = bob->transform().Position();
  EXPECT_LT(p.y, -0.2f);
  EXPECT_NEAR(glm::length(p), 1.f, 0.05f);
  EXPECT_NEAR(p.z, 0.f, 1e-3f);
  EXPECT_NEAR(glm::length(rider->transform().Position() - p), 0.5f, 0.05f);
  EXPECT_LT(hinge->Angle(), -10.f);
}

}  // namespace physics_test

namespace physics_test {

TEST_F(Bodies, AColliderFindsItsBodyAgainAfterTheTreeOrItsCollidersChange) {
  GameObject* carrier = scene.CreateObject("carrier");
  GameObject* part = Ball("part", {0, 0, 0}, 0.3f);
  part->transform().SetParent(&carrier->transform(), false);
  Collider& ball = *part->GetComponent<Collider>();
  run.Frame();
  EXPECT_EQ(ball.attachedRigidbody(), nullptr);
  // A body added to a parent later carries the child's collider.
  Rigidbody* carried = Body(carrier, true);
  EXPECT_EQ(ball.attachedRigidbody(), carried);
  GameObject* other = scene.CreateObject("other");
  part->transform().SetParent(&other->transform());
  EXPECT_EQ(ball.attachedRigidbody(), nullptr);
  Rigidbody* own = Body(part, false);
  EXPECT_EQ(ball.attachedRigidbody(), own);

  // The main collider: the first enabled solid one, else the first enabled one, as colliders
  // come and are switched.
  ball.isTrigger = true;
  EXPECT_EQ(own->MainCollider(), &ball);
  auto* box = part->AddComponent<BoxCollider>();
  EXPECT_EQ(own->MainCollider(), box);
  box->enabled = false;
  EXPECT_EQ(own->MainCollider(), &ball);
  ball.enabled = false;
  EXPECT_EQ(own->MainCollider(), nullptr);
}

TEST_F(Bodies, MovedSceneryIsMetWhereItNowIs) {
  // Solid scenery without a body, moved by code after it has been in the world a while.
  GameObject* wall = Box("wall", {0, 0, 0}, {1, 1, 1});
  GameObject* probe = Ball("probe", {10, 0, 0}, 0.3f);
  Body(probe, true);
  Log(probe);
  run.Frames(3);
  wall->transform().SetPosition({10, 0, 0.5f});
  run.Frame();
  EXPECT_EQ(lines, (std::vector<std::string>{"probe>C:wall"}));
  RaycastHit hit;
  ASSERT_TRUE(world->Raycast({10, 5, 0.5f}, {0, -1, 0}, hit, 10.f, false));
  EXPECT_EQ(hit.collider, wall->GetComponent<Collider>());
  EXPECT_FALSE(world->Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.f, false));
}

TEST_F(Bodies, SceneryUnderAMovedOrScaledParentIsMetWhereItNowIs) {
  // Only the parent changes: the collider's own values stay as they were.
  GameObject* group = scene.CreateObject("group");
  GameObject* wall = Box("wall", {0, 0, 0}, {1, 1, 1});
  wall->transform().SetParent(&group->transform(), false);
  run.Frames(3);
  RaycastHit hit;
  group->transform().SetPosition({10, 0, 0});
  run.Frame();
  ASSERT_TRUE(world->Raycast({10, 5, 0}, {0, -1, 0}, hit, 10.f, false));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_FALSE(world->Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.f, false));
  group->transform().SetLocalScale({1, 4, 1});
  run.Frame();
  ASSERT_TRUE(world->Raycast({10, 5, 0}, {0, -1, 0}, hit, 10.f, false));
  EXPECT_NEAR(hit.distance, 3.f, 1e-3f);
  run.Frames(2);  // and it stays there while nothing moves
  ASSERT_TRUE(world->Raycast({10, 5, 0}, {0, -1, 0}, hit, 10.f, false));
  EXPECT_NEAR(hit.distance, 3.f, 1e-3f);
}

}  // namespace physics_test
