/*
 * Drives the mesh builder through its public calls and checks boxes, meshes, refusals and skeleton
 * bones against values worked out by hand. The plain tests go through one helper, which fixes the
 * arguments they do not vary and returns the error and the mesh together; an empty error means the
 * mesh was built. The skeleton tests share a fixture with a small cell tree under a moved and
 * turned root, so a mix-up of world and root space shows up in the numbers. Bounds are written as
 * centre and half size throughout, so the cell counts use twice the second vector.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/error.h"
#include "engine/core/scene.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/scene/metaball_skeleton.h"
#include "support/expect_near.h"

using engine::Bounds;
using engine::Vec3;

namespace {

// The definition forms are never given projection axes here, so their defaults must equal kU and
// kV for the texture coordinates to match.
const Vec3 kU{1, 0, 0}, kV{0, 1, 0}, kNoOffset{0, 0, 0};

// Compared as a whole string, so the odd spacing, the line break and the number format of the
// count are all part of what is checked.
std::string GridMessage(const std::string& count) {
  return "Too many grid cells for building mesh (" + count +
         " > 1000000 ).\nMake the area smaller or set larger (MetaballSeedBase.gridSize)";
}

// The mesh is expected to be set on refusal too, but then without vertices, so the error has to be
// tested first.
struct Built {
  std::optional<std::string> error;
  std::shared_ptr<engine::Mesh> mesh;
};

// The threshold stays at 0.15, triangles are not reversed and colours are on. With autoSize set,
// cellSize should have no effect and quality decides the size instead.
Built Build(MetaballCellClusterInterface& cells, float cellSize, std::optional<Bounds> fixed = std::nullopt,
            bool autoSize = false, float quality = 0.2f) {
  Built b;
  b.error = MetaballBuilder::Instance().CreateMesh(cells, 0.15f, cellSize, kU, kV, kNoOffset, b.mesh, false, fixed,
                                                   autoSize, quality, true);
  return b;
}

}  // namespace

// The first ball spans x 2 to 4 and -1 to 1 on the other axes. The second spans x -0.5 to 0.5, y
// -2.5 to -1.5 and z 0 to 1. Joined, they give the two corners expected below.
TEST(MetaballEntryPoints, BoxAlwaysContainsTheOriginAndFollowsVisitOrder) {
  MetaballCellCluster cluster;
  cluster.AddCell({3, 0, 0}, 0.f, 1.f);
  cluster.AddCell({0, -2, 0.5f}, 0.f, 0.5f, engine::Color{1, 0, 0, 1});
  Bounds box;
  std::vector<MetaballPointInfo> balls;
  MetaballBuilder::Instance().AnalyzeCellCluster(cluster, box, balls);
  ExpectNear(box.Min(), {-0.5f, -2.5f, -1});
  ExpectNear(box.Max(), {4, 1, 1});
  ASSERT_EQ(balls.size(), 2u);
  EXPECT_EQ(balls[1].center, Vec3(0, -2, 0.5f));
  EXPECT_EQ(balls[1].radius, 0.5f);
  EXPECT_EQ(balls[1].density, 1.f);
  EXPECT_EQ(balls[1].baseColor, Vec3(1, 0, 0));

  // The box and the list still hold the results of the first call, so this also proves that the
  // call overwrites its outputs instead of adding to them.
  MetaballCellCluster empty;
  MetaballBuilder::Instance().AnalyzeCellCluster(empty, box, balls);
  EXPECT_EQ(box, Bounds{});
  EXPECT_TRUE(balls.empty());
  // An empty cluster with a fixed cell size builds an empty mesh, no error.
  const Built b = Build(empty, 0.2f);
  EXPECT_FALSE(b.error);
  ASSERT_TRUE(b.mesh);
  EXPECT_EQ(b.mesh->VertexCount(), 0u);
}

TEST(MetaballEntryPoints, BuildsAClosedBlobInsideTheBox) {
  MetaballCellCluster cluster;
  auto cell = cluster.AddCell({1, 0, 0}, 0.f, 1.f, engine::Color{0.2f, 0.4f, 0.6f, 1});
  const Built b = Build(cluster, 0.1f);
  ASSERT_FALSE(b.error) << *b.error;
  ASSERT_GT(b.mesh->VertexCount(), 100u);
  EXPECT_GT(b.mesh->TriangleCount(), 100u);
  EXPECT_EQ(b.mesh->colors.size(), b.mesh->VertexCount());
  // One ball of density 1: the surface sits at (1 - sqrt(threshold)) x radius from the centre.
  const float expected = 1.f - std::sqrt(0.15f);
  // That is 1 - 0.387, about 0.613 from the centre. The tolerance is under a third of the 0.1 grid
  // cell, as the vertices are interpolated along grid edges.
  for (const Vec3& v : b.mesh->vertices) EXPECT_NEAR(glm::length(v - Vec3(1, 0, 0)), expected, 0.03f);
  // With a single cell there is nothing to blend with, so the cell's own green must come through.
  EXPECT_NEAR(b.mesh->colors[0].g, 0.4f, 1e-5f);
}

TEST(MetaballEntryPoints, DefinitionFormsBuildWhatTheLongFormsBuild) {
  MetaballCellCluster cluster;
  cluster.AddCell({0.3f, 0, 0}, 0.f, 0.8f, engine::Color{0.2f, 0.4f, 0.6f, 1});
  cluster.AddCell({-0.4f, 0.2f, 0}, 0.f, 0.6f, engine::Color{0.9f, 0.1f, 0.3f, 1});
  // The fields set here differ from the defaults, so a field that the short form forgot to pass on
  // would change the outcome of the comparison.
  MetaballBuilder::MeshDefinition d;
  d.powerThreshold = 0.2f;
  d.gridCellSize = 0.08f;
  d.uvOffset = Vec3(0.5f, 0.f, 0.f);
  d.bReverse = true;
  d.fixedBounds = Bounds{{0, 0, 0}, {1.5f, 1.5f, 1.5f}};
  d.withColor = true;
  std::shared_ptr<engine::Mesh> shortForm, longForm;
  ASSERT_FALSE(MetaballBuilder::Instance().CreateMesh(cluster, d, shortForm));
  // The arguments repeat the definition by hand. The first true reverses the triangles, the last
  // one asks for colours, and the false and 0.2 between them leave automatic sizing off.
  ASSERT_FALSE(MetaballBuilder::Instance().CreateMesh(cluster, 0.2f, 0.08f, kU, kV, Vec3(0.5f, 0.f, 0.f), longForm,
                                                      true, d.fixedBounds, false, 0.2f, true));
  ASSERT_GT(shortForm->VertexCount(), 0u);
  EXPECT_EQ(shortForm->vertices, longForm->vertices);
  EXPECT_EQ(shortForm->uv, longForm->uv);
  EXPECT_EQ(shortForm->colors.size(), longForm->colors.size());
  EXPECT_EQ(shortForm->triangles, longForm->triangles);

  // The defaults are the long form's trailing defaults, with the seeds' iso level and cell size.
  std::shared_ptr<engine::Mesh> byDefault, spelledOut;
  // An untouched definition must act like threshold 0.15 and cell size 0.2, with colours off,
  // hence the empty colour list below.
  ASSERT_FALSE(MetaballBuilder::Instance().CreateMesh(cluster, MetaballBuilder::MeshDefinition{}, byDefault));
  ASSERT_FALSE(MetaballBuilder::Instance().CreateMesh(cluster, 0.15f, 0.2f, kU, kV, kNoOffset, spelledOut));
  EXPECT_EQ(byDefault->vertices, spelledOut->vertices);
  EXPECT_TRUE(byDefault->colors.empty());
}

TEST(MetaballEntryPoints, FixedBoundsReplaceTheCellBox) {
  MetaballCellCluster cluster;
  cluster.AddCell({0, 0, 0}, 0.f, 1.f);
  cluster.AddCell({40, 0, 0}, 0.f, 1.f);  // far outside: its box alone would be refused at this cell size
  // The box of both balls is 42 x 2 x 2, which at 0.05 makes 840 x 40 x 40 = 1,344,000 cells, over
  // the limit.
  EXPECT_TRUE(Build(cluster, 0.05f).error);
  // Half sizes of 2 give 80 x 80 x 80 = 512,000 cells, which pass although the far ball still
  // belongs to the cluster.
  const Built b = Build(cluster, 0.05f, Bounds{{0, 0, 0}, {2, 2, 2}});
  ASSERT_FALSE(b.error) << *b.error;
  ASSERT_GT(b.mesh->VertexCount(), 0u);
  // Only the ball at the origin, of radius 1, can leave a surface here; the one at x = 40 lies
  // outside the fixed box.
  for (const Vec3& v : b.mesh->vertices) EXPECT_LT(glm::length(v), 1.f);

  // 40 x 40 x 40 = 64,000 cells: built wherever the cells are.
  EXPECT_FALSE(Build(cluster, 0.25f, Bounds{{0, 0, 0}, {5, 5, 5}}).error);
}

TEST(MetaballEntryPoints, GridCheckRefusesWithTheExactMessage) {
  struct Case {
    Bounds box;
    float cellSize;
    const char* count;  // empty: built
  };
  // The first box is 20 wide, so 20 / 0.125 = 160 cells per axis and 160 cubed = 4,096,000. The
  // third has 12,345,678 cells, printed with seven significant digits as 1.234568E+07. The flat
  // box counts 1 x 10,000 x 10,000 = 1E+08. The last one has 2e30 cubed = 8e90 cells, far above
  // the single precision maximum of about 3.4e38.
  const Case cases[] = {
      {{{0, 0, 0}, {10, 10, 10}}, 0.125f, "4096000"},
      {{{0, 0, 0}, {750000, 0.5f, 0.5f}}, 1.f, "1500000"},
      {{{0, 0, 0}, {6172839, 0.5f, 0.5f}}, 1.f, "1.234568E+07"},
      {{{0, 0, 0}, {50, 50, 50}}, 1.f, ""},  // exactly 1,000,000 passes
      // A box flatter than one cell still counts one cell on that axis, so the huge plane is refused.
      {{{0, 0, 0}, {0.02f, 500, 500}}, 0.1f, "1E+08"},
      // A cell size that is not a positive number never reaches the grid build.
      {{{0, 0, 0}, {1, 1, 1}}, 0.f, "Infinity"},
      {{{0, 0, 0}, {1, 1, 1}}, -1.f, "Infinity"},
      {{{0, 0, 0}, {1, 1, 1}}, std::nanf(""), "Infinity"},
      {{{0, 0, 0}, {1, 1, 1}}, 1e-45f, "Infinity"},
      // A count that a double holds but single precision does not is infinite too.
      {{{0, 0, 0}, {1e30f, 1e30f, 1e30f}}, 1.f, "Infinity"},
  };
  MetaballCellCluster cluster;
  cluster.AddCell({0, 0, 0}, 0.f, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const Built b = Build(cluster, c.cellSize, c.box);
    // Checked before the error, since a refused build must still hand back a mesh and not a null
    // pointer.
    ASSERT_TRUE(b.mesh);
    if (*c.count == '\0') {
      EXPECT_FALSE(b.error);
      continue;
    }
    ASSERT_TRUE(b.error);
    EXPECT_EQ(*b.error, GridMessage(c.count));
    EXPECT_EQ(b.mesh->VertexCount(), 0u);
    EXPECT_TRUE(b.mesh->triangles.empty());
  }
}

TEST(MetaballEntryPoints, AutomaticCellSize) {
  MetaballCellCluster cluster;
  cluster.AddCell({0, 0, 0}, 0.f, 1.f);
  const Bounds box{{0, 0, 0}, {5, 5, 5}};
  // Quality 1 on a 10 x 10 x 10 box: a cell size of about 0.1, at most 1,000,000 cells, built.
  const Built q1 = Build(cluster, 99.f, box, true, 1.f);
  // The cell size of 99 passed above would leave one cell per axis, so equal vertices below can
  // only come from the size derived from the quality.
  ASSERT_FALSE(q1.error) << *q1.error;
  // The cube root of volume per target cell: 1000 / 1,000,000 = 0.001, whose root is 0.1. The
  // vertices are compared exactly, so this has to follow the same single precision arithmetic as
  // the builder.
  const float h = std::pow(1000.f / 1000000.f, 0.33333334f);
  EXPECT_NEAR(h, 0.1f, 1e-6f);
  const Built explicitSize = Build(cluster, h, box);
  EXPECT_EQ(q1.mesh->vertices, explicitSize.mesh->vertices);
  EXPECT_GT(q1.mesh->VertexCount(), 0u);
  // Above 1 acts as 1.
  EXPECT_EQ(Build(cluster, 99.f, box, true, 7.f).mesh->vertices, q1.mesh->vertices);
  // A quality that leaves no target cells, or a box without volume, gives no usable size: refused.
  for (const float quality : {-1.f, 0.f, 0.0000001f}) {
    // The 0.1 passed here would give a finite count, so the Infinity in the message shows that
    // there is no fallback to it.
    const Built b = Build(cluster, 0.1f, box, true, quality);
    ASSERT_TRUE(b.error) << quality;
    EXPECT_EQ(*b.error, GridMessage("Infinity"));
  }
  MetaballCellCluster empty;
  // The box of an empty cluster has no volume, so no size can be derived from it. The same cluster
  // with a given cell size builds an empty mesh without error.
  const Built flat = Build(empty, 0.1f, std::nullopt, true, 0.2f);
  ASSERT_TRUE(flat.error);
  EXPECT_EQ(*flat.error, GridMessage("Infinity"));
}

namespace {

// The scene holds the root object, and the raw root pointer is valid only as long as this fixture
// lives. The cells are held by shared pointers, which the template tests depend on.
struct Skeleton {
  engine::Scene scene;
  engine::Transform* root = nullptr;
  std::shared_ptr<SkinnedMetaballCell> cells;
  std::shared_ptr<SkinnedMetaballCell> child, grandchild, arm;
  Skeleton() {
    root = &scene.CreateObject("root")->transform();
    root->SetLocalPosition({5, 0, 0});
    root->SetLocalEulerAngles({0, 90, 0});
    cells = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 0.6f);
    // Positions are in the space of the whole tree and not relative to the parent cell: grandchild
    // (1, 1, 0) minus child (0, 1, 0) gives the direction (1, 0, 0) checked for its bone.
    child = cells->AddChild({0, 1, 0}, 0.6f, 0.f);
    grandchild = child->AddChild({1, 1, 0}, 0.6f, 0.f);
    arm = cells->AddChild({-1, 0, 0}, 0.6f, 0.f);
    arm->tag = "Arm";
  }
};

}  // namespace

TEST(MetaballEntryPoints, SkeletonBonesAreNamedPlacedAndParented) {
  Skeleton s;
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<engine::Transform*> bones;
  const auto error = CreateMeshWithSkeleton(MetaballBuilder::Instance(), *s.cells, s.root, 0.15f, 0.1f, kU, kV,
                                            kNoOffset, mesh, bones);
  ASSERT_FALSE(error) << *error;
  ASSERT_EQ(bones.size(), 4u);  // pre-order: root, child, grandchild, arm
  // Only the arm has a tag, which goes in front of the name; cells without one all share the plain
  // name, so bones must be told apart by their order.
  EXPECT_EQ(bones[0]->gameObject().name, "Bone");
  EXPECT_EQ(bones[1]->gameObject().name, "Bone");
  EXPECT_EQ(bones[2]->gameObject().name, "Bone");
  EXPECT_EQ(bones[3]->gameObject().name, "Arm_Bone");
  EXPECT_EQ(bones[0]->Parent(), s.root);
  EXPECT_EQ(bones[1]->Parent(), bones[0]);
  EXPECT_EQ(bones[2]->Parent(), bones[1]);
  EXPECT_EQ(bones[3]->Parent(), bones[0]);
  // Each bone sits at its parent cell's centre (in the root's space) and looks towards its cell.
  ExpectNear(s.root->InverseTransformPoint(bones[0]->Position()), {0, 0, 0});
  // The child's parent is the root cell at the origin, so its bone starts at the same place as the
  // root's bone.
  ExpectNear(s.root->InverseTransformPoint(bones[1]->Position()), {0, 0, 0});
  ExpectNear(s.root->InverseTransformPoint(bones[2]->Position()), {0, 1, 0});
  ExpectNear(s.root->InverseTransformDirection(bones[2]->Forward()), {1, 0, 0});
  // The root cell has no parent to look away from, so its bone is expected to point along +y.
  ExpectNear(s.root->InverseTransformDirection(bones[0]->Forward()), {0, 1, 0});

  ASSERT_EQ(mesh->bindposes.size(), 4u);
  // A bind pose maps the root's space into the bone's: the parent cell's centre goes to its origin.
  ExpectNear(Vec3(mesh->bindposes[2] * engine::Vec4(0, 1, 0, 1)), {0, 0, 0});
  ASSERT_GT(mesh->VertexCount(), 0u);
  EXPECT_EQ(mesh->boneWeights.size(), mesh->VertexCount());
}

TEST(MetaballEntryPoints, SkeletonDefinitionFormBuildsWhatTheLongFormBuilds) {
  MetaballBuilder::MeshDefinition d;
  d.gridCellSize = 0.1f;
  d.withColor = true;
  // Each call hangs its bones below the root it is given, so the two forms get separate scenes to
  // keep their results apart.
  Skeleton a, b;
  std::shared_ptr<engine::Mesh> shortForm, longForm;
  std::vector<engine::Transform*> bonesA, bonesB;
  ASSERT_FALSE(CreateMeshWithSkeleton(MetaballBuilder::Instance(), *a.cells, a.root, d, shortForm, bonesA));
  ASSERT_FALSE(CreateMeshWithSkeleton(MetaballBuilder::Instance(), *b.cells, b.root, 0.15f, 0.1f, kU, kV, kNoOffset,
                                      longForm, bonesB, {}, false, std::nullopt, false, 0.2f, true));
  ASSERT_GT(shortForm->VertexCount(), 0u);
  EXPECT_EQ(bonesA.size(), bonesB.size());
  EXPECT_EQ(shortForm->vertices, longForm->vertices);
  EXPECT_EQ(shortForm->colors.size(), longForm->colors.size());
  EXPECT_EQ(shortForm->boneWeights.size(), longForm->boneWeights.size());
}

TEST(MetaballEntryPoints, SkeletonUsesTheCellTemplateAndMakesBonesAlsoWhenRefused) {
  Skeleton s;
  int made = 0;
  // The counter is captured by reference, so it must outlive each call that may run the template.
  engine::Template<MetaballCellObject> tmpl = [&made](engine::Scene& scene) {
    ++made;
    return scene.CreateObject("from template")->AddComponent<MetaballCellObject>();
  };
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<engine::Transform*> bones;
  // A cell size of 0.001 on a box about 3.2 x 2.2 x 1.2 makes billions of cells, so the mesh is
  // refused while the four bones and bind poses must still be made.
  const auto error = CreateMeshWithSkeleton(MetaballBuilder::Instance(), *s.cells, s.root, 0.15f, 0.001f, kU, kV,
                                            kNoOffset, mesh, bones, tmpl);
  ASSERT_TRUE(error);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the count open.
  EXPECT_EQ(error->rfind("Too many grid cells for building mesh (", 0), 0u);
  EXPECT_EQ(made, 4);
  ASSERT_EQ(bones.size(), 4u);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->VertexCount(), 0u);
  EXPECT_EQ(mesh->bindposes.size(), 4u);
  auto* carrier = bones[3]->gameObject().GetComponent<MetaballCellObject>();
  ASSERT_TRUE(carrier);
  // The component must hold the very cell of the tree, not a copy of it, so the raw pointers are
  // compared.
  EXPECT_EQ(carrier->Cell().get(), s.arm.get());
  EXPECT_EQ(bones[3]->gameObject().name, "Arm_Bone");
}

TEST(MetaballEntryPoints, SkeletonWithATemplateRefusesCellsThatAreNotShared) {
  engine::Scene scene;
  engine::Transform* root = &scene.CreateObject("root")->transform();
  SkinnedMetaballCell onStack;  // the root of the tree, not held by a shared_ptr
  onStack.radius = 0.6f;
  onStack.AddChild({0, 1, 0}, 0.6f, 0.f);
  int made = 0;
  engine::Template<MetaballCellObject> tmpl = [&made](engine::Scene& s) {
    ++made;
    return s.CreateObject("from template")->AddComponent<MetaballCellObject>();
  };
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<engine::Transform*> bones;
  EXPECT_THROW(CreateMeshWithSkeleton(MetaballBuilder::Instance(), onStack, root, 0.15f, 0.1f, kU, kV, kNoOffset, mesh,
                                      bones, tmpl),
               engine::Error);
  // The exception has to come before the first object is made, or a failed call would leave stray
  // bones in the scene.
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(bones.empty());
  // Without a template no cell reference is kept, so such a tree still builds.
  EXPECT_FALSE(
      CreateMeshWithSkeleton(MetaballBuilder::Instance(), onStack, root, 0.15f, 0.1f, kU, kV, kNoOffset, mesh, bones));
  // One bone for the root cell and one for its child.
  EXPECT_EQ(bones.size(), 2u);
}

TEST(MetaballEntryPoints, AFieldBeyondSinglePrecisionIsRefusedNotBuiltFromNaN) {
  // Huge densities of one sign add up to infinity; of both signs they cancel into NaN.
  for (const bool cancelling : {false, true}) {
    SCOPED_TRACE(cancelling);
    MetaballCellCluster cluster;
    // One density of 3e38 still fits below the maximum of about 3.4e38, but two at full strength
    // do not. The box is 2 wide, so 20 x 20 x 20 cells pass the grid check and the refusal must
    // come from the field itself.
    for (int i = 0; i < 200; ++i) {
      auto cell = cluster.AddCell({0, 0, 0}, 0.f, 1.f);
      cell->density = cancelling && i >= 100 ? -3e38f : 3e38f;
    }
    const Built b = Build(cluster, 0.1f, std::nullopt);
    ASSERT_TRUE(b.error);
    EXPECT_NE(b.error->find("overflows single precision"), std::string::npos) << *b.error;
    ASSERT_TRUE(b.mesh);
    EXPECT_EQ(b.mesh->VertexCount(), 0u);
  }
}
