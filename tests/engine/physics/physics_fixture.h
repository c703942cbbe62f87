/*
 * Gives a test a scene, a headless runner that steps it, the scene's physics world, and helpers
 * that build objects with box or ball colliders and optional bodies. A test creates its objects,
 * attaches logs to those whose contacts matter, advances frames through the runner, then compares
 * or counts the recorded strings. Logs attached through the helper share one vector, so its order
 * is the order in which hooks ran across objects.
 */
#pragma once
// Small scene builders shared by the physics tests: one frame is one 0.02 s physics step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace physics_test {

using namespace engine;

// Writes every contact hook it receives as "receiver>T:other" or "receiver>C:other".
class ContactLog : public Component {
 public:
  // The hooks dereference this without a check, so it must be set before the first contact; Log
  // does that.
  std::vector<std::string>* lines = nullptr;
  Collision last;
  void OnTriggerEnter(Collider& other) override {
    lines->push_back(gameObject().name + ">T:" + other.gameObject().name);
  }
  void OnCollisionEnter(const Collision& c) override {
    last = c;
    lines->push_back(gameObject().name + ">C:" + c.gameObject->name);
  }
};

class PhysicsScene : public ::testing::Test {
 protected:
  Scene scene;
  // The initializer uses scene, so scene must stay declared above it: members are built in
  // declaration order.
  HeadlessRunner run{scene, 0.02f};
  std::vector<std::string> lines;
  PhysicsWorld* world = nullptr;

  void SetUp() override { world = &PhysicsWorld::Of(scene); }

  GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
    GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(pos);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return go;
  }
  GameObject* Ball(const std::string& name, Vec3 pos, float radius) {
    GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(pos);
    go->AddComponent<SphereCollider>()->radius = radius;
    return go;
  }
  Rigidbody* Body(GameObject* go, bool kinematic) {
    auto* rb = go->AddComponent<Rigidbody>();
    rb->isKinematic = kinematic;
    return rb;
  }
  ContactLog* Log(GameObject* go) {
    auto* log = go->AddComponent<ContactLog>();
    log->lines = &lines;
    return log;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : lines) n += l == line;
    return n;
  }
};

}  // namespace physics_test
