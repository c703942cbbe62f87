// What objects and transforms remember between questions (world placements, component lookups,
// activity in the hierarchy, the hook lists) must follow every change that alters the answer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene.h"

using namespace engine;

namespace {

struct LookupA : Component {};
struct LookupB : Component {};

// Records the hooks it gets, for the order checks.
struct HookLogger : Component {
  explicit HookLogger(std::string n, std::vector<std::string>& log) : name(std::move(n)), log_(log) {}
  void Start() override { log_.push_back(name + ".Start"); }
  void Update() override { log_.push_back(name + ".Update"); }
  void OnDestroy() override { log_.push_back(name + ".Destroy"); }
  std::string name;

 private:
  std::vector<std::string>& log_;
};

// The world matrix made from the local values of every transform up the chain.
Mat4 WorldFromLocals(const Transform& t) {
  Mat4 m = glm::translate(Mat4(1.f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation());
  m = glm::scale(m, t.LocalScale());
  return t.Parent() ? WorldFromLocals(*t.Parent()) * m : m;
}

void ExpectSameWorld(const Mat4& a, const Mat4& b, const std::string& step) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-4f) << step << " [" << c << "][" << r << "]";
}

}  // namespace

TEST(Caches, WorldPlacementFollowsEveryMoveOfTheTransformOrAnAncestor) {
  Scene scene;
  auto* top = scene.CreateObject("top");
  auto* middle = scene.CreateObject("middle", &top->transform());
  auto* other = scene.CreateObject("other");
  auto* leaf = scene.CreateObject("leaf", &middle->transform());
  leaf->transform().SetLocalPosition({0.f, 0.f, 1.f});
  Transform& t = leaf->transform();
  const std::vector<std::pair<std::string, std::function<void()>>> moves = {
      {"top moves",
       [&] {
         top->transform().SetLocalPosition({1.f, 2.f, 3.f});
       }},
      {"top turns",
       [&] {
         top->transform().SetLocalEulerAngles({0.f, 90.f, 0.f});
       }},
      {"middle grows",
       [&] {
         middle->transform().SetLocalScale({2.f, 2.f, 2.f});
       }},
      {"middle turns in the world",
       [&] {
         middle->transform().SetRotation(EulerDegrees({30.f, 0.f, 0.f}));
       }},
      {"middle is placed in the world",
       [&] {
         middle->transform().SetPosition({-4.f, 0.f, 2.f});
       }},
      {"the leaf moves itself",
       [&] {
         t.SetPosition({5.f, 5.f, 5.f});
       }},
      {"the leaf goes under another parent", [&] { t.SetParent(&other->transform(), false); }},
      {"the other parent moves",
       [&] {
         other->transform().SetLocalPosition({0.f, -3.f, 0.f});
       }},
      {"the leaf goes back, keeping its place", [&] { t.SetParent(&middle->transform()); }},
      {"middle leaves top", [&] { middle->transform().SetParent(nullptr, false); }},
      {"middle goes under the leaf's old parent", [&] { middle->transform().SetParent(&other->transform(), false); }},
  };
  for (const auto& [step, move] : moves) {
    // Asked before the move, so the answers after it would come from stale caches.
    (void)t.Position(), (void)t.Rotation(), (void)t.WorldToLocalMatrix();
    move();
    const Mat4 world = WorldFromLocals(t);
    ExpectSameWorld(t.LocalToWorldMatrix(), world, step);
    ExpectSameWorld(t.WorldToLocalMatrix(), glm::inverse(world), step);
    const Vec3 position = t.Position();
    EXPECT_NEAR(glm::length(position - Vec3(world[3])), 0.f, 1e-4f) << step;
    const Vec3 forward = t.Rotation() * kForward;
    EXPECT_NEAR(glm::length(forward - glm::normalize(Vec3(world * Vec4(kForward, 0.f)))), 0.f, 1e-4f) << step;
  }
}

TEST(Caches, ComponentLookupAndActivityFollowChanges) {
  Scene scene;
  auto* parent = scene.CreateObject("parent");
  auto* child = scene.CreateObject("child", &parent->transform());
  EXPECT_EQ(child->GetComponent<LookupA>(), nullptr);
  auto* marker = child->AddComponent<LookupA>();
  EXPECT_EQ(child->GetComponent<LookupA>(), marker);
  EXPECT_EQ(child->GetComponent<Component>(), marker);
  EXPECT_EQ(child->GetComponent<LookupB>(), nullptr);
  auto* other = child->AddComponent<LookupB>();
  EXPECT_EQ(child->GetComponent<LookupB>(), other);
  EXPECT_EQ(child->GetComponent<Component>(), marker);

  auto* off = scene.CreateObject("off");
  off->SetActive(false);
  EXPECT_TRUE(child->ActiveInHierarchy());
  parent->SetActive(false);
  EXPECT_FALSE(child->ActiveInHierarchy());
  parent->SetActive(true);
  EXPECT_TRUE(child->ActiveInHierarchy());
  child->transform().SetParent(&off->transform());
  EXPECT_FALSE(child->ActiveInHierarchy());
  child->transform().SetParent(nullptr);
  EXPECT_TRUE(child->ActiveInHierarchy());
}

TEST(Caches, HooksKeepTheirOrderAcrossLateComponentsAndRemovals) {
  std::vector<std::string> log;  // before the scene, whose end still logs the last removals
  Scene scene;
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 5; ++i) {
    crowd.push_back(scene.CreateObject("o" + std::to_string(i)));
    crowd.back()->AddComponent<HookLogger>("h" + std::to_string(i), log);
  }
  scene.Step(0.02f);
  // A component added later to an object that has started ones gets Start, then Update, in the
  // next frame; objects destroyed together skip their hooks at once, are removed at the frame's
  // end, and leave the rest running in their order.
  crowd[1]->AddComponent<HookLogger>("late", log);
  scene.Destroy(crowd[0]);
  scene.Destroy(crowd[3]);
  log.clear();
  scene.Step(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"late.Start", "h1.Update", "h2.Update", "h4.Update", "late.Update",
                                           "h0.Destroy", "h3.Destroy"}));
  log.clear();
  scene.Step(0.02f);
  EXPECT_EQ(log, (std::vector<std::string>{"h1.Update", "h2.Update", "h4.Update", "late.Update"}));
  EXPECT_EQ(scene.Find("o0"), nullptr);
  EXPECT_NE(scene.Find("o4"), nullptr);
}
