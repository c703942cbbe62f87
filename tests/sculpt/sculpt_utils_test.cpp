// Scene helpers: hierarchy searches, clearing children, enum names, wireframes.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "sculpt/incremental_modeling.h"
#include "sculpt/sculpt_utils.h"

namespace {

// Checks the scene and mesh helpers on small hand-built hierarchies and meshes, along with the
// default values of a brush record. Marker is an empty component, so the searches find just what
// the test has placed. Results are compared with exact lists and messages, which makes the
// visiting order and the error wording part of what is fixed here.
class Marker : public engine::Component {};

TEST(Utils, HierarchySearchesAndDestroyChildren) {
  engine::Scene scene;
  engine::GameObject* root = scene.CreateObject("root");
  engine::GameObject* a = scene.CreateObject("a", &root->transform());
  engine::GameObject* a1 = scene.CreateObject("a1", &a->transform());
  engine::GameObject* b = scene.CreateObject("b", &root->transform());
  engine::GameObject* b1 = scene.CreateObject("b1", &b->transform());
  Marker* mRoot = root->AddComponent<Marker>();
  Marker* mA1 = a1->AddComponent<Marker>();
  Marker* mB = b->AddComponent<Marker>();
  Marker* mB1 = b1->AddComponent<Marker>();

  // Depth first, with an object before its children and siblings in the order they were created.
  // The object a has no marker itself, but the search still goes on into a1.
  EXPECT_EQ(Utils::GetComponentsRecursive<Marker>(root->transform()), (std::vector<Marker*>{mRoot, mA1, mB, mB1}));
  EXPECT_EQ(Utils::GetComponentsRecursive<Marker>(a->transform()), (std::vector<Marker*>{mA1}));
  EXPECT_EQ(Utils::FindComponentInParents<Marker>(&b1->transform()), mB1);
  EXPECT_EQ(Utils::FindComponentInParents<Marker>(&a->transform()), mRoot);
  EXPECT_EQ(Utils::FindComponentInParents<engine::MeshFilter>(&a1->transform()), nullptr);
  EXPECT_EQ(Utils::FindComponentInParents<Marker>(nullptr), nullptr);

  // Destruction has two stages: the objects are detached and marked at once, grandchildren
  // included, but leave the scene in the next Step. The raw pointers are therefore used before
  // Step and names afterwards.
  Utils::DestroyChildren(root->transform());
  EXPECT_EQ(root->transform().ChildCount(), 0);
  EXPECT_TRUE(a->IsDestroyed());
  EXPECT_TRUE(b->IsDestroyed());
  EXPECT_TRUE(b1->IsDestroyed());
  scene.Step(0.f);
  EXPECT_EQ(scene.Find("a"), nullptr);
  EXPECT_EQ(scene.Find("b1"), nullptr);
  EXPECT_NE(scene.Find("root"), nullptr);
}

TEST(Utils, StringToEnumTypeTakesExactNamesAndDefaultsOnEmpty) {
  using Shape = IncrementalModeling::Shape;
  EXPECT_EQ(Utils::StringToEnumType("", Shape::box), Shape::box);
  EXPECT_EQ(Utils::StringToEnumType("sphere", Shape::box), Shape::sphere);
  EXPECT_EQ(Utils::StringToEnumType("box", Shape::sphere), Shape::box);
  // Matching respects case and does not trim spaces, so each of these differs from a real name by
  // enough to be refused.
  for (const std::string bad : {"Box", "cube", " box"}) {
    try {
      Utils::StringToEnumType(bad, Shape::sphere);
      // Without this line a call that throws nothing would pass unnoticed.
      ADD_FAILURE() << bad << " parsed";
    } catch (const std::invalid_argument& e) {
      const std::string expected = "Requested value '" + bad + "' was not found in Shape.\nfailed to parse string [" +
                                   bad + "] -> enum type [Shape]";
      EXPECT_EQ(e.what(), expected);
    }
  }
}

TEST(Utils, WireframeDoublesTriangleIndicesAndLeavesOtherMeshesAlone) {
  auto box = engine::MakeBox();
  const std::vector<uint32_t> tris = box->triangles;
  const uint64_t version = box->Version();
  Utils::ConvertMeshIntoWireFrame(*box);
  EXPECT_EQ(box->topology, engine::MeshTopology::Lines);
  ASSERT_EQ(box->triangles.size(), tris.size() * 2);
  for (size_t t = 0; t < tris.size() / 3; ++t) {
    const uint32_t a = tris[3 * t], b = tris[3 * t + 1], c = tris[3 * t + 2];
    // Each triangle turns into its three edges, a-b, b-c and c-a, so 3 indices become 6. Edges
    // shared by two triangles are kept twice.
    const std::vector<uint32_t> expected{a, b, b, c, c, a};
    EXPECT_EQ(std::vector<uint32_t>(box->triangles.begin() + 6 * t, box->triangles.begin() + 6 * t + 6), expected);
  }
  EXPECT_GT(box->Version(), version);
  const std::vector<uint32_t> lines = box->triangles;
  // A second run must do nothing; otherwise the index pairs would be read as triangles and doubled
  // again.
  Utils::ConvertMeshIntoWireFrame(*box);  // already lines
  EXPECT_EQ(box->triangles, lines);
  engine::Mesh points;
  points.vertices = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
  // Three indices could pass for one triangle; the topology is what marks them as points.
  points.triangles = {0, 1, 2};
  points.topology = engine::MeshTopology::Points;
  Utils::ConvertMeshIntoWireFrame(points);
  EXPECT_EQ(points.triangles.size(), 3u);
}

TEST(IncrementalModeling, DefaultBrushRecord) {
  const IncrementalModeling::Brush b;
  EXPECT_EQ(b.fadeRadius, 0.1f);
  EXPECT_EQ(b.powerScale, 1.f);
  EXPECT_EQ(b.invTransform, engine::Mat4(0.f));
  EXPECT_EQ(b.sphereRadius, 0.5f);
  EXPECT_EQ(b.boxExtents, engine::Vec3(0.5f));
  EXPECT_EQ(b.shape, IncrementalModeling::Shape::sphere);
  // An unknown shape draws nothing.
  engine::Scene scene;
  auto* s = scene.CreateObject("s")->AddComponent<IncrementalModeling>();
  s->fixedBounds.extents = engine::Vec3(1.f);
  s->gridSize = 0.25f;
  ASSERT_TRUE(s->ResetMaps());
  // Radius and extents of 5 would cover the whole grid with either known shape, so a field of
  // zeros shows that neither was used.
  IncrementalModeling::Brush odd(0.f, 1.f, engine::Mat4(1.f), 5.f, engine::Vec3(5.f),
                                 static_cast<IncrementalModeling::Shape>(7));
  odd.Draw(*s);
  for (float p : s->_powerMap) EXPECT_EQ(p, 0.f);
}

}  // namespace
