// The blob's seed reading the real player: its attached pieces and its mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "metaball/scene/metaball_seed.h"
#include "player/jelly.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"

using engine::Vec3;

namespace {

// Links the seed to the player but leaves its meshFilter unset, so a test either assigns it or
// lets the seed find it.
struct Blob {
  engine::Scene scene;
  engine::GameObject* surface = nullptr;
  StaticMetaballSeed* seed = nullptr;
  engine::MeshFilter* filter = nullptr;
  Player* player = nullptr;

  Blob() {
    player = scene.CreateObject("player")->AddComponent<Player>();
    surface = scene.CreateObject("surface");
    filter = surface->AddComponent<engine::MeshFilter>();
    seed = surface->AddComponent<StaticMetaballSeed>();
    seed->player = player;
  }
  // Builds a piece with its node and appends it to the player's gameJelly, the list the seed
  // reads, so the order of calls is the order of metaballs in the build.
  Jelly* Attach(const std::string& name, const Vec3& world, engine::Color color = {}) {
    engine::GameObject* go = scene.CreateObject(name);
    go->transform().SetPosition(world);
    auto* jelly = go->AddComponent<Jelly>();
    jelly->metaball = go->AddComponent<MetaballNode>();
    jelly->metaball->baseColor = color;
    player->gameJelly.push_back(jelly);
    return jelly;
  }
};

}  // namespace

TEST(StaticMetaballSeed, PiecesGetTheRadiusOfTheModeAtEveryBuild) {
  Blob b;
  b.seed->meshFilter = b.filter;
  EXPECT_FALSE(b.seed->IsTreeShape());
  Jelly* first = b.Attach("Jelly A", {0, 0, 0}, engine::Color{1, 0, 0, 0.5f});
  Jelly* second = b.Attach("Jelly B", {0.3f, 0, 0});

  b.player->skinId = 0;
  b.seed->CreateMesh();
  ASSERT_EQ(b.seed->metaballs.size(), 2u);
  EXPECT_EQ(b.seed->metaballs[0], first->metaball);
  EXPECT_EQ(b.seed->metaballs[1], second->metaball);
  EXPECT_EQ(first->metaball->baseRadius, 0.35f);
  EXPECT_EQ(second->metaball->baseRadius, 0.35f);
  ASSERT_EQ(b.seed->_cellCluster->CellCount(), 2);
  EXPECT_EQ(b.seed->_cellCluster->GetCell(0)->radius, 0.35f);
  // The cell colour has three components, so the alpha of 0.5 is dropped.
  EXPECT_EQ(b.seed->_cellCluster->GetCell(0)->baseColor, Vec3(1, 0, 0));
  EXPECT_EQ(b.seed->_cellCluster->GetCell(1)->tag, "Jelly B");
  ASSERT_TRUE(b.seed->Mesh());
  EXPECT_EQ(b.seed->Mesh(), b.filter->mesh);
  // Stored as a number, because Mesh() describes the wider blob after the second build.
  const float blobWidth = b.seed->Mesh()->bounds.extents.x;

  b.player->skinId = 1;
  // Both nodes still carry 0.35 from the first build, so this one has to overwrite their radius
  // from the player's current skinId.
  b.seed->CreateMesh();
  EXPECT_EQ(first->metaball->baseRadius, 0.45f);
  EXPECT_EQ(second->metaball->baseRadius, 0.45f);
  EXPECT_EQ(b.seed->_cellCluster->GetCell(1)->radius, 0.45f);
  EXPECT_EQ(StaticMetaballSeed::NodeRadiusForSkin(7), 0.45f);  // any mode but blob mode
  EXPECT_GT(b.seed->Mesh()->bounds.extents.x, blobWidth);

  // A piece taken off the list is gone from the next build.
  b.player->gameJelly.erase(b.player->gameJelly.begin());
  // Only the list counts: the removed piece's object is still in the scene. The size of 1 also
  // shows that a build starts a fresh list and does not append to the last one.
  b.seed->CreateMesh();
  ASSERT_EQ(b.seed->metaballs.size(), 1u);
  EXPECT_EQ(b.seed->metaballs[0], second->metaball);
}

TEST(StaticMetaballSeed, EmptyBlobStillBuildsAndTheSceneDrivesIt) {
  Blob b;
  // AutoUpdate makes the scene's frame run the build; this test does not call CreateMesh itself.
  b.surface->AddComponent<AutoUpdate>();
  b.surface->transform().SetPosition({10, 0, 0});
  b.surface->transform().SetLocalScale({2, 2, 2});
  engine::HeadlessRunner run(b.scene);
  run.Frame();
  // The holder on the seed's own object is found; an empty blob gives an empty mesh, no error.
  EXPECT_EQ(b.seed->meshFilter, b.filter);
  EXPECT_FALSE(b.seed->_errorMsg);
  ASSERT_TRUE(b.filter->mesh);
  EXPECT_EQ(b.filter->mesh->VertexCount(), 0u);

  b.Attach("Jelly", {11, 0, 0});
  run.Frame();
  ASSERT_EQ(b.seed->_cellCluster->CellCount(), 1);
  // World (11, 0, 0) in the surface's own space: (11 - 10) / 2 = 0.5.
  const Vec3 p = b.seed->_cellCluster->GetCell(0)->modelPosition;
  EXPECT_NEAR(p.x, 0.5f, 1e-5f);
  EXPECT_NEAR(p.y, 0.f, 1e-5f);
  EXPECT_GT(b.filter->mesh->VertexCount(), 0u);
}
