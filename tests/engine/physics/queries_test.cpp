// Ray casts, overlap queries, mesh colliders and the capsule character mover.
#include "engine/core/log.h"
#include "engine/geometry/mesh.h"
#include "physics_fixture.h"

namespace physics_test {

using Queries = PhysicsScene;

TEST_F(Queries, RayHitsTheNearestOfTwoBoxes) {
  Box("far", {0, 0, 10}, {1, 1, 1});
  Box("near", {0, 0, 5}, {1, 1, 1});
  Box("ghost", {0, 0, 2}, {1, 1, 1}, true);
  run.Frame();
  RaycastHit hit;
  // The direction has length 2, yet the expected distance is 4.5 world units (near face at 5 -
  // 0.5), so distance does not depend on the direction's length. A range of 0 does not cut the ray
  // short, and the final false skips the trigger at z = 2.
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 2}, hit, 0.f, false));
  EXPECT_EQ(hit.collider->gameObject().name, "near");
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(hit.transform(), &hit.collider->transform());

  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject().name, "ghost");  // triggers are hit unless asked not to
  // With the trigger skipped, the first solid face is at 4.5, past the range of 4.
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 1}, hit, 4.f, false));
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(world->Raycast({0, 0, 0}, {0, 0, -1}, hit));

  std::vector<std::string> order;
  for (const RaycastHit& h : world->RaycastAll({0, 0, 0}, {0, 0, 1})) order.push_back(h.collider->gameObject().name);
  EXPECT_EQ(order, (std::vector<std::string>{"ghost", "near", "far"}));
}

TEST_F(Queries, RaySeesObjectsWhereTheyAreNow) {
  GameObject* box = Box("box", {0, 0, 5}, {1, 1, 1});
  run.Frame();
  // No frame runs between this move and the queries, so they must pick up the new transform
  // themselves. The front face is now at 8 - 0.5 = 7.5: a sphere at 7 reaches 7.6 and touches it,
  // while one at the old place reaches only 5.6.
  box->transform().SetPosition({0, 0, 8});
  RaycastHit hit;
  ASSERT_TRUE(world->Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
  EXPECT_EQ(world->OverlapSphere({0, 0, 7}, 0.6f), (std::vector<Collider*>{box->GetComponent<Collider>()}));
  EXPECT_TRUE(world->OverlapSphere({0, 0, 5}, 0.6f).empty());
}

std::shared_ptr<Mesh> Quad(float y) {
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{-1, y, -1}, {1, y, -1}, {1, y, 1}, {-1, y, 1}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  mesh->RecalculateBounds();
  return mesh;
}

TEST_F(Queries, MeshColliderReplacedAtRunTimeIsHitWhereTheNewMeshIs) {
  GameObject* surface = scene.CreateObject("surface");
  surface->transform().SetPosition({0, 1, 0});
  auto* mc = surface->AddComponent<MeshCollider>();
  mc->SetMesh(Quad(0.f));
  run.Frame();
  RaycastHit hit;
  ASSERT_TRUE(world->Raycast({0.2f, 10, 0.3f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 1.f, 1e-3f);
  EXPECT_EQ(hit.collider, mc);

  // Queried again without a frame in between, so the swap must take effect by the next ray. The
  // object stands at y = 1, which puts the new surface at 2 + 1 = 3.
  mc->SetMesh(Quad(2.f));
  ASSERT_TRUE(world->Raycast({0.2f, 10, 0.3f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 3.f, 1e-3f);

  // Editing the same mesh in place counts once the mesh says it changed.
  for (Vec3& v : mc->sharedMesh->vertices) v.y = -1.f;
  // The vertices were written directly, so this call is what announces the edit; the surface moves
  // to -1 + 1 = 0.
  mc->sharedMesh->MarkChanged();
  run.Frame();
  ASSERT_TRUE(world->Raycast({0.2f, 10, 0.3f}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 0.f, 1e-3f);

  // An empty mesh leaves nothing to hit.
  mc->SetMesh(std::make_shared<Mesh>());
  EXPECT_FALSE(world->Raycast({0.2f, 10, 0.3f}, {0, -1, 0}, hit));
}

TEST_F(Queries, MeshWithBadIndicesKeepsItsGoodTrianglesAndSaysSo) {
  LogCapture capture;
  auto mesh = Quad(0.f);
  // Index 9 is past the 4 vertices, so the second triangle is dropped and the first kept. The
  // shared diagonal runs along x = z, which puts (0.5, -0.5) in the kept half and (-0.5, 0.5) in
  // the lost one.
  mesh->triangles = {0, 1, 2, 0, 2, 9};
  GameObject* surface = scene.CreateObject("surface");
  surface->AddComponent<MeshCollider>()->SetMesh(mesh);
  run.Frame();
  EXPECT_TRUE(capture.Contains("1 triangles index past the 4 vertices"));
  RaycastHit hit;
  EXPECT_TRUE(world->Raycast({0.5f, 5, -0.5f}, {0, -1, 0}, hit));   // in triangle 0 1 2
  EXPECT_FALSE(world->Raycast({-0.5f, 5, 0.5f}, {0, -1, 0}, hit));  // where 0 2 9 would have been
}

TEST_F(Queries, CharacterMoverSlidesAlongTheWallAndFloor) {
  Box("floor", {0, -1.5f, 0}, {20, 1, 20});
  Box("wall", {1, 0, 0}, {1, 4, 20});  // face at x = 0.5
  GameObject* walker = scene.CreateObject("walker");
  walker->transform().SetPosition({-1, 0.05f, 0});
  auto* cc = walker->AddComponent<CharacterController>();
  run.Frame();
  uint32_t seen = 0;
  // The moves ask for 3 units along both x and z. x stops after 1, at the wall face 0.5 less the
  // radius 0.5, while z covers the full 3. Flags are merged over all moves because a single one
  // need not report both the wall and the floor.
  for (int i = 0; i < 30; ++i) seen |= cc->Move({0.1f, -0.05f, 0.1f});
  const Vec3 p = walker->transform().Position();
  EXPECT_LE(p.x, 0.f + 1e-3f);  // radius 0.5 short of the wall face
  EXPECT_GT(p.x, -0.05f);
  EXPECT_NEAR(p.z, 3.f, 0.05f);  // the blocked part of the motion slid along the wall
  EXPECT_NEAR(p.y, 0.f, 0.03f);  // standing on the floor
  EXPECT_TRUE(cc->isGrounded);
  EXPECT_NE(seen & CollisionSides, 0u);
  EXPECT_NE(seen & CollisionBelow, 0u);

  // Straight into the wall: no way through.
  for (int i = 0; i < 10; ++i) cc->Move({0.5f, 0, 0});
  EXPECT_LE(walker->transform().Position().x, 1e-3f);
}

}  // namespace physics_test
