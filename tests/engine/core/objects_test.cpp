/*
 * Checks how objects are placed, ordered, switched and copied in a Scene. Placement is tested both
 * ways, from local values to world and back, through a parent that is moved, turned and scaled.
 * Templates are functions that build an object, and Clone runs them under a given parent.
 */
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "support/expect_near.h"

using namespace engine;

namespace {

struct Marker : Component {
  int value = 0;
};

}  // namespace

TEST(Transforms, WorldPlacementThroughParentAndMatrices) {
  Scene scene;
  auto* parent = scene.CreateObject("parent");
  parent->transform().SetLocalPosition({1, 2, 3});
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  auto* child = scene.CreateObject("child", &parent->transform());
  child->transform().SetLocalPosition({0, 0, 1});
  // +z turned 90 degrees about y is +x; scaled by 2.
  ExpectNear(child->transform().Position(), {3, 2, 3});
  // The world offset from the parent is (0, 0, 2). Undoing the turn makes it (-2, 0, 0), and
  // undoing the scale of 2 gives (-1, 0, 0).
  child->transform().SetPosition({1, 2, 5});
  ExpectNear(child->transform().LocalPosition(), {-1, 0, 0});
  ExpectNear(child->transform().InverseTransformPoint(child->transform().Position()), {0, 0, 0});
  // The product should be the identity. glm matrices are indexed by column, so round[0] is the
  // image of the x axis and round[3] the translation.
  const Mat4 round = child->transform().WorldToLocalMatrix() * child->transform().LocalToWorldMatrix();
  ExpectNear(Vec3(round[0]), {1, 0, 0});
  ExpectNear(Vec3(round[3]), {0, 0, 0});

  // Re-parenting keeps the world placement by default.
  const Vec3 before = child->transform().Position();
  child->transform().SetParent(nullptr);
  ExpectNear(child->transform().Position(), before);
}

TEST(Transforms, SiblingOrderAndActivation) {
  Scene scene;
  auto* root = scene.CreateObject("root");
  for (const char* n : {"a", "b", "c"}) scene.CreateObject(n, &root->transform());
  // Moving c to the front turns a, b, c into c, a, b; sending it to index 2 below restores the
  // first order.
  root->transform().GetChild(2)->SetAsFirstSibling();
  EXPECT_EQ(root->transform().GetChild(0)->gameObject().name, "c");
  EXPECT_EQ(root->transform().GetChild(1)->gameObject().name, "a");
  root->transform().GetChild(0)->SetSiblingIndex(2);
  EXPECT_EQ(root->transform().GetChild(2)->gameObject().name, "c");

  auto* a = &root->transform().GetChild(0)->gameObject();
  root->SetActive(false);
  // Switching off the root leaves the child's own flag alone; only its state in the hierarchy
  // changes.
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_FALSE(a->ActiveInHierarchy());
}

TEST(Templates, CloneUnderParentKeepsLocalPlacementAndBuildsFreshCopies) {
  Scene scene;
  Template<Marker> tmpl = [](Scene& s) {
    auto* go = s.CreateObject("piece");
    go->transform().SetLocalPosition({0, 1, 0});
    auto* m = go->AddComponent<Marker>();
    m->value = 5;
    return m;
  };
  auto* parent = scene.CreateObject("parent");
  // The parent sits away from the origin so that local and world placement differ: (0, 1, 0)
  // becomes (10, 1, 0).
  parent->transform().SetPosition({10, 0, 0});
  Marker* a = scene.Clone(tmpl, &parent->transform());
  Marker* b = scene.Clone(tmpl, &parent->transform());
  EXPECT_NE(a, b);
  ExpectNear(a->transform().LocalPosition(), {0, 1, 0});
  ExpectNear(a->transform().Position(), {10, 1, 0});
  a->value = 9;
  EXPECT_EQ(b->value, 5);
  EXPECT_EQ(parent->GetComponentsInChildren<Marker>().size(), 2u);
}
