/*
 * Runs a surface seed inside a small scene, from the nodes placed in it to the cells, the mesh and
 * the error reporting. The test seed takes its nodes from a plain list, turns them into cells in
 * the space of the object with the mesh filter, and leaves the build and its error handling to the
 * base class. The fixture wires the seed to its filter, which must happen before the first build.
 * Tests then change nodes or seed settings, build again, directly or through frames, and read the
 * cells, mesh and messages left behind.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "metaball/scene/metaball_seed.h"
#include "support/expect_near.h"

using engine::Vec3;

namespace {

// A seed whose nodes are given directly, so the seed machinery is exercised without the game.
class NodeListSeed : public MetaballSeedBase {
 public:
  // Must be set before a mesh is read, set or built, as it is used without a null check. Like the
  // node pointers, it refers to a component of the scene and is not owned here.
  engine::MeshFilter* filter = nullptr;
  std::vector<MetaballNode*> nodes;
  // Kept after a build so that tests can inspect the cells that the mesh was made from.
  MetaballCellCluster cells;
  // Counts the calls and not the successes, which is what the once per frame test needs.
  int builds = 0;

  bool IsTreeShape() const override { return false; }
  std::shared_ptr<engine::Mesh> Mesh() const override { return filter->mesh; }
  void SetMesh(std::shared_ptr<engine::Mesh> m) override { filter->mesh = std::move(m); }
  void CreateMesh() override {
    ++builds;
    // Without this each rebuild would add the nodes again on top of the cells from the last one.
    cells.ClearCells();
    // The matrix is read anew on each build, so moving, turning or scaling the holder takes effect
    // at the next one.
    ConstructCellClusterFromNodes(cells, filter->transform().WorldToLocalMatrix(), nodes);
    BuildMeshFromCells(cells);
  }
};

struct SeedScene {
  engine::Scene scene;
  engine::GameObject* blob = nullptr;
  NodeListSeed* seed = nullptr;

  SeedScene() {
    blob = scene.CreateObject("blob");
    seed = blob->AddComponent<NodeListSeed>();
    seed->filter = blob->AddComponent<engine::MeshFilter>();
  }
  // The position is in world space. Nodes are listed in the order they are added, and the tests
  // rely on the cells having the same order.
  MetaballNode* AddNode(const std::string& name, const Vec3& world) {
    engine::GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(world);
    auto* node = go->AddComponent<MetaballNode>();
    seed->nodes.push_back(node);
    return node;
  }
  // For node types derived from MetaballNode: the typed pointer is returned, while the list keeps
  // it as the base type.
  template <class T>
  T* AddNodeOf(const std::string& name, const Vec3& world) {
    engine::GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(world);
    auto* node = go->AddComponent<T>();
    seed->nodes.push_back(node);
    return node;
  }
};

}  // namespace

TEST(MetaballSeed, DefaultsAndGridSizeFloor) {
  SeedScene s;
  NodeListSeed& seed = *s.seed;
  EXPECT_EQ(seed.gridSize, 0.2f);
  EXPECT_FALSE(seed.bAutoGridSize);
  EXPECT_EQ(seed.autoGridQuarity, 0.2f);
  EXPECT_EQ(seed.powerThreshold, 0.15f);
  EXPECT_FALSE(seed.bReverse);
  EXPECT_EQ(seed.fixedBounds, (engine::Bounds{Vec3{0.f}, Vec3{5.f}}));
  EXPECT_EQ(seed.baseRadius, 1.f);
  EXPECT_FALSE(seed.bUseFixedBounds);
  EXPECT_TRUE(seed.bUseColor);
  EXPECT_FALSE(seed._errorMsg);

  EXPECT_EQ(seed.GridSize(), 0.2f);
  for (const float g : {0.f, -3.f}) {
    seed.gridSize = g;
    // The floor is the smallest positive float, so a size of zero or below still gives a positive
    // number to divide by. The stored setting itself is not corrected.
    EXPECT_EQ(seed.GridSize(), std::numeric_limits<float>::denorm_min());
    EXPECT_GT(seed.GridSize(), 0.f);
  }
}

TEST(MetaballSeed, NodesBecomeCellsInModelSpace) {
  SeedScene s;
  s.blob->transform().SetPosition({10, 0, 0});
  s.blob->transform().SetLocalScale({2, 2, 2});
  MetaballNode* plain = s.AddNode("Piece A", {11, 0, 0});
  plain->baseColor = engine::Color{1, 0, 0, 0.5f};
  plain->baseRadius = 0.4f;
  MetaballNode* carving = s.AddNode("Piece B", {10, 1, 0});
  carving->bSubtract = true;
  auto* root = s.AddNodeOf<MetaballRootNode>("Root", {10, 0, 4});

  s.seed->CreateMesh();
  ASSERT_EQ(s.seed->cells.CellCount(), 3);
  const auto a = s.seed->cells.GetCell(0);
  // The node is 1 unit from the holder in the world, and the holder's scale of 2 halves that to
  // 0.5. The radius below stays 0.4, as it is not scaled.
  ExpectNear(a->modelPosition, {0.5f, 0, 0});
  EXPECT_EQ(a->baseColor, Vec3(1, 0, 0));
  EXPECT_EQ(a->radius, 0.4f);
  EXPECT_EQ(a->density, 1.f);
  EXPECT_EQ(a->tag, "Piece A");
  ExpectNear(s.seed->cells.GetCell(1)->modelPosition, {0, 0.5f, 0});
  // A subtracting node becomes a cell of density -1, and the root node below one of density 0,
  // which adds nothing to the field.
  EXPECT_EQ(s.seed->cells.GetCell(1)->density, -1.f);
  EXPECT_EQ(s.seed->cells.GetCell(2)->density, 0.f);
  EXPECT_EQ(root->Radius(), 1.f);

  // The holder's rotation turns offsets too, and only the offset from the seed counts.
  s.blob->transform().SetLocalScale({1, 1, 1});
  s.blob->transform().SetLocalEulerAngles({0, 90, 0});
  s.seed->CreateMesh();
  // The world offset is still (1, 0, 0). Undoing the holder's quarter turn about y takes it to +z,
  // and with the scale back at 1 its length is 1.
  ExpectNear(s.seed->cells.GetCell(0)->modelPosition, {0, 0, 1}, 1e-5f);

  // Two nodes on the same spot are both kept (no spacing rule for seeds).
  s.AddNode("Twin", {11, 0, 0});
  s.seed->CreateMesh();
  // Three earlier nodes plus the twin. Cells piling up over the three builds would have given 10.
  EXPECT_EQ(s.seed->cells.CellCount(), 4);
}

TEST(MetaballSeed, SuccessfulBuildReplacesAndReleasesTheMesh) {
  SeedScene s;
  s.AddNode("piece", {0, 0, 0})->baseRadius = 0.5f;
  s.seed->gridSize = 0.1f;
  s.seed->CreateMesh();
  ASSERT_FALSE(s.seed->_errorMsg);
  std::shared_ptr<engine::Mesh> first = s.seed->Mesh();
  ASSERT_TRUE(first);
  ASSERT_GT(first->VertexCount(), 0u);
  EXPECT_EQ(first->colors.size(), first->VertexCount());
  // Bounds come from the vertices: a ball of radius 0.5 at the origin.
  EXPECT_NEAR(first->bounds.extents.x, 0.5f * (1.f - std::sqrt(0.15f)), 0.03f);
  ExpectNear(first->bounds.center, {0, 0, 0}, 0.03f);

  std::weak_ptr<engine::Mesh> watch = first;
  // The test's own reference has to go, or it would keep the first mesh alive and the check on the
  // watcher could not succeed.
  first.reset();
  std::vector<std::weak_ptr<engine::Mesh>> all;
  for (int i = 0; i < 200; ++i) {
    s.seed->CreateMesh();
    all.push_back(s.seed->Mesh());
  }
  EXPECT_TRUE(watch.expired());
  int alive = 0;
  for (const auto& w : all) alive += w.expired() ? 0 : 1;
  // Only weak pointers were collected, so a mesh still alive here is held by something other than
  // the test.
  EXPECT_EQ(alive, 1);  // only the mesh the holder shows

  s.seed->bUseColor = false;
  s.seed->CreateMesh();
  EXPECT_TRUE(s.seed->Mesh()->colors.empty());
}

TEST(MetaballSeed, FixedBoundsAreHandedToTheBuilder) {
  SeedScene s;
  s.AddNode("inside", {0, 0, 0})->baseRadius = 0.5f;
  s.AddNode("far away", {30, 0, 0})->baseRadius = 0.5f;
  // The box of both balls runs from x -0.5 to 30.5 and is 1 high and deep: 1550 x 50 x 50 =
  // 3,875,000 cells, over the limit of 1,000,000.
  s.seed->gridSize = 0.02f;
  s.seed->CreateMesh();  // the cells' own box is too large at this cell size
  ASSERT_TRUE(s.seed->_errorMsg);

  s.seed->bUseFixedBounds = true;
  // Half sizes of 0.6 give 60 x 60 x 60 = 216,000 cells, and the far node falls outside.
  s.seed->fixedBounds = engine::Bounds{{0, 0, 0}, {0.6f, 0.6f, 0.6f}};
  s.seed->CreateMesh();
  ASSERT_FALSE(s.seed->_errorMsg) << *s.seed->_errorMsg;
  ASSERT_GT(s.seed->Mesh()->VertexCount(), 0u);
  for (const Vec3& v : s.seed->Mesh()->vertices) EXPECT_LT(glm::length(v), 0.5f);
}

TEST(MetaballSeed, RefusedBuildLogsKeepsTheMeshAndOffersTheOverlayLine) {
  SeedScene s;
  std::vector<std::string> shown;
  s.seed->errorLine.Add([&shown](const std::string& line) { shown.push_back(line); });
  s.AddNode("piece", {0, 0, 0})->baseRadius = 0.5f;
  s.seed->CreateMesh();
  // Holding the old mesh allows checking later that it is still the one shown and that a refused
  // build did not alter it in place.
  const std::shared_ptr<engine::Mesh> good = s.seed->Mesh();
  const uint64_t version = good->Version();
  const size_t vertices = good->VertexCount();
  ASSERT_GT(vertices, 0u);

  // Capturing starts after the good build, so the lines counted below come from the two refused
  // ones.
  engine::LogCapture log;
  s.seed->gridSize = 0.f;
  s.seed->CreateMesh();
  s.seed->CreateMesh();
  ASSERT_TRUE(s.seed->_errorMsg);
  const std::string message = *s.seed->_errorMsg;
  EXPECT_EQ(message.rfind("Too many grid cells for building mesh (", 0), 0u) << message;
  int errorLines = 0;
  for (const std::string& line : log.Lines())
    if (line.find("MetaballError : " + message) != std::string::npos) ++errorLines;
  EXPECT_EQ(errorLines, 2);  // one per build
  EXPECT_EQ(s.seed->Mesh(), good);
  EXPECT_EQ(good->Version(), version);
  EXPECT_EQ(good->VertexCount(), vertices);

  EXPECT_TRUE(shown.empty());  // offered once per frame, not per build
  s.seed->LateUpdate();
  s.seed->LateUpdate();
  // Two frame updates with the error standing give two identical lines, independent of how many
  // builds had failed.
  EXPECT_EQ(shown, std::vector<std::string>(2, "MetaballError : " + message));

  // The next good build clears the message and the line.
  s.seed->gridSize = 0.2f;
  s.seed->CreateMesh();
  EXPECT_FALSE(s.seed->_errorMsg);
  EXPECT_NE(s.seed->Mesh(), good);
  s.seed->LateUpdate();
  // With the message cleared, the update adds no third line.
  EXPECT_EQ(shown.size(), 2u);
}

TEST(MetaballSeed, TextureProjectionFromTheGuide) {
  SeedScene s;
  Vec3 u, v, offset;
  s.seed->GetUVBaseVector(u, v, offset);
  EXPECT_EQ(u, Vec3(1, 0, 0));
  EXPECT_EQ(v, Vec3(0, 1, 0));
  EXPECT_EQ(offset, Vec3(0, 0, 0));

  engine::GameObject* holder = s.scene.CreateObject("guide holder");
  // Far from the origin on purpose: the expected offset is minus the guide's local position, (-1,
  // -2, -3), and a world position would show up as -101.
  holder->transform().SetPosition({100, 0, 0});
  engine::GameObject* go = s.scene.CreateObject("guide", &holder->transform());
  go->transform().SetLocalPosition({1, 2, 3});
  go->transform().SetLocalEulerAngles({0, 0, 90});  // right axis turns to +y, up to -x
  auto* guide = go->AddComponent<MetaballUVGuide>();
  EXPECT_EQ(guide->uScale, 1.f);
  EXPECT_EQ(guide->vScale, 1.f);
  guide->uScale = 0.f;  // floored at 0.001
  guide->vScale = 2.f;
  s.seed->uvProjectNode = guide;
  s.seed->GetUVBaseVector(u, v, offset);
  // Each vector is an axis of the guide divided by its scale: +y / 0.001 = 1000 for u, and -x / 2
  // = -0.5 for v.
  ExpectNear(u, {0, 1000, 0}, 1e-2f);
  ExpectNear(v, {-0.5f, 0, 0});
  ExpectNear(offset, {-1, -2, -3});

  // The texture coordinates of the built mesh follow the projection.
  s.AddNode("piece", {0, 0, 0})->baseRadius = 0.5f;
  guide->uScale = 1.f;
  s.seed->CreateMesh();
  const auto mesh = s.seed->Mesh();
  ASSERT_GT(mesh->VertexCount(), 0u);
  // The offset read earlier is still valid, as only the u scale has changed since. Each coordinate
  // is the shifted vertex projected onto its vector, with u now of length 1.
  const Vec3 p = mesh->vertices[0] + offset;
  EXPECT_NEAR(mesh->uv[0].x, glm::dot(p, Vec3(0, 1, 0)), 1e-4f);
  EXPECT_NEAR(mesh->uv[0].y, glm::dot(p, Vec3(-0.5f, 0, 0)), 1e-4f);
}

TEST(MetaballSeed, AutoUpdateRebuildsOncePerFrame) {
  SeedScene s;
  auto* auto_ = s.blob->AddComponent<AutoUpdate>();
  MetaballNode* node = s.AddNode("piece", {0, 0, 0});
  node->baseRadius = 0.5f;
  // Builds come only from the frames run here, as the test never calls CreateMesh itself.
  engine::HeadlessRunner run(s.scene);
  run.Frame();
  EXPECT_EQ(auto_->_surface, s.seed);
  EXPECT_EQ(s.seed->builds, 1);
  const auto firstMesh = s.seed->Mesh();
  // The surface follows the node from frame to frame.
  node->transform().SetPosition({1, 0, 0});
  run.Frames(3);
  // One build from the first frame and one for each of the three that followed.
  EXPECT_EQ(s.seed->builds, 4);
  EXPECT_NE(s.seed->Mesh(), firstMesh);
  // The seed's object stands at the origin without rotation, so the node's world x of 1 is also
  // the centre of the mesh.
  EXPECT_NEAR(s.seed->Mesh()->bounds.center.x, 1.f, 0.03f);

  // Without a surface creator on its object AutoUpdate does nothing.
  engine::GameObject* lone = s.scene.CreateObject("lone");
  auto* idle = lone->AddComponent<AutoUpdate>();
  run.Frame();
  EXPECT_EQ(idle->_surface, nullptr);
}
