/*
 * Checks which draw items are merged into shared meshes and which are left to be drawn alone. The
 * fixture keeps a lasting list of objects and hands a fresh copy of it to the batches in each
 * simulated frame; Take moves settled objects out of the single list into merged items, and
 * TakeMoving, called after it, gathers small ones that are still moving. The batches remember
 * objects between frames, so results depend on how many frames ran since the last change. The
 * tests set the thresholds low so that a handful of frames is enough.
 */
#include "engine/render/static_batches.h"

#include <gtest/gtest.h>

#include "engine/render/primitives.h"

namespace engine {
namespace {

// A few objects drawn frame after frame, as the renderer hands them to the
// batches.
struct Frames {
  StaticBatches batches;
  std::vector<DrawItem> objects;
  std::vector<DrawItem> single, merged;
  // Looks point at these strings instead of copying them, so they have to live as long as the
  // items do.
  std::string lit = "lit", road = "road";
  // One heap int per object, whose address serves as the object's identity; it stays put while the
  // vector grows.
  std::vector<std::unique_ptr<int>> holders;

  // The shader is kept by address, so pass one of the strings above and not a literal, whose
  // temporary would be gone after the call. The returned reference holds until the next Add, which
  // may move the items.
  DrawItem& Add(std::shared_ptr<Mesh> mesh, const Vec3& at, const std::string& shader, Vec4 color = Vec4(1.f)) {
    holders.push_back(std::make_unique<int>(0));
    DrawItem d;
    d.source = holders.back().get();
    d.mesh = std::move(mesh);
    d.model = glm::translate(Mat4(1.f), at);
    d.look.shader = &shader;
    d.look.color = color;
    objects.push_back(d);
    return objects.back();
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      // Take removes what it merges from this list, so it is refilled from the objects each frame;
      // after Run both lists show the last frame.
      single = objects;
      merged.clear();
      batches.Take(single, merged);
    }
  }
};

TEST(StaticBatches, SettledObjectsOfOneLookMergeIntoOneMeshInWorldSpaceWithTheirColourBaked) {
  Frames f;
  f.batches.framesToSettle = 3;
  auto box = MakeBox({1.f, 1.f, 1.f});
  f.Add(box, {10.f, 0.f, 0.f}, f.lit, {1.f, 0.f, 0.f, 1.f});
  f.Add(box, {-10.f, 0.f, 0.f}, f.lit, {0.f, 0.f, 1.f, 1.f});
  f.Add(box, {0.f, 0.f, 5.f},
        f.road);  // another look: alone in its group, drawn alone
  // The first frame only gets to know the objects; three unchanged frames must follow, so merging
  // starts with the fourth.
  f.Run(3);
  EXPECT_TRUE(f.merged.empty()) << "not settled yet";
  EXPECT_EQ(f.single.size(), 3u);
  f.Run(1);
  ASSERT_EQ(f.merged.size(), 1u);
  ASSERT_EQ(f.single.size(), 1u);
  EXPECT_EQ(*f.single[0].look.shader, "road");
  const Mesh& m = *f.merged[0].mesh;
  EXPECT_EQ(*f.merged[0].look.shader, "lit");
  // Colour and placement are already in the vertices, so the merged item carries white and the
  // identity; anything else would apply them twice.
  EXPECT_EQ(f.merged[0].look.color, Vec4(1.f));
  EXPECT_EQ(f.merged[0].model, Mat4(1.f));
  ASSERT_EQ(m.vertices.size(), 2 * box->vertices.size());
  ASSERT_EQ(m.triangles.size(), 2 * box->triangles.size());
  const size_t n = box->vertices.size();
  EXPECT_EQ(m.vertices[0], box->vertices[0] + Vec3(10.f, 0.f, 0.f));
  EXPECT_EQ(m.vertices[n], box->vertices[0] + Vec3(-10.f, 0.f, 0.f));
  EXPECT_EQ(m.colors[0].r, 1.f);
  EXPECT_EQ(m.colors[n].b, 1.f);
  EXPECT_EQ(m.colors[n].r, 0.f);
  // The second box's vertices start at n in the merged mesh, so its indices are shifted by n.
  EXPECT_EQ(m.triangles[box->triangles.size()], box->triangles[0] + n);

  // The same frame again reuses the merged mesh.
  const Mesh* before = f.merged[0].mesh.get();
  f.Run(1);
  EXPECT_EQ(f.merged[0].mesh.get(), before);
}

TEST(StaticBatches, AnObjectThatChangesIsDrawnAloneAtOnceAndJoinsAgainOnceSettled) {
  Frames f;
  f.batches.framesToSettle = 2;
  auto box = MakeBox({1.f, 1.f, 1.f});
  for (int i = 0; i < 3; ++i) f.Add(box, {i * 3.f, 0.f, 0.f}, f.lit);
  f.Run(3);
  ASSERT_EQ(f.merged.size(), 1u);
  EXPECT_EQ(f.merged[0].mesh->vertices.size(), 3 * box->vertices.size());

  f.objects[1].model = glm::translate(Mat4(1.f), Vec3(0.f, 2.f, 0.f));  // moved
  f.Run(1);
  ASSERT_EQ(f.single.size(), 1u);
  EXPECT_EQ(f.single[0].source, f.objects[1].source);
  ASSERT_EQ(f.merged.size(), 1u);
  EXPECT_EQ(f.merged[0].mesh->vertices.size(), 2 * box->vertices.size());

  f.objects[2].look.color = Vec4(0.5f);  // a new colour is a change too
  // Object 1 has been still for one frame of the two it needs and object 2 has just changed, which
  // leaves object 0 as the one settled object.
  f.Run(1);
  EXPECT_EQ(f.single.size(), 3u);
  EXPECT_TRUE(f.merged.empty()) << "one settled object is no batch";

  f.Run(2);
  EXPECT_TRUE(f.single.empty());
  ASSERT_EQ(f.merged.size(), 1u);
  EXPECT_EQ(f.merged[0].mesh->vertices.size(), 3 * box->vertices.size());

  // A mesh changed in place, and a new mesh in the holder, are changes as well.
  f.objects[0].mesh = MakeBox({1.f, 1.f, 1.f});
  // Objects 1 and 2 still use this box and object 0 has just been given another, so all three
  // count as changed.
  box->MarkChanged();
  f.Run(1);
  EXPECT_EQ(f.single.size(), 3u);
  // An object no longer drawn leaves the batch.
  f.Run(2);
  f.objects.pop_back();
  f.Run(1);
  ASSERT_EQ(f.merged.size(), 1u);
  EXPECT_EQ(f.merged[0].mesh->vertices.size(), 2 * box->vertices.size());
}

TEST(StaticBatches, AnObjectLongTheSameStaysMergedThroughOneChangeButNotThroughChangesInARow) {
  Frames f;
  f.batches.framesToSettle = 2;
  f.batches.framesToRejoinAtOnce = 10;
  auto box = MakeBox({1.f, 1.f, 1.f});
  for (int i = 0; i < 3; ++i) f.Add(box, {i * 3.f, 0.f, 0.f}, f.lit);
  // One frame to be seen and eleven unchanged ones, which is past the ten needed to rejoin at
  // once.
  f.Run(12);
  ASSERT_EQ(f.merged.size(), 1u);

  // One change after a long time the same: merged again in the same frame, with the new colour.
  f.objects[1].look.color = Vec4(0.f, 1.f, 0.f, 1.f);
  f.Run(1);
  EXPECT_TRUE(f.single.empty());
  ASSERT_EQ(f.merged.size(), 1u);
  const Mesh& m = *f.merged[0].mesh;
  const size_t n = box->vertices.size();
  ASSERT_EQ(m.colors.size(), 3 * n);
  // Vertices follow the order of the objects, so index n is the first vertex of object 1, which
  // kept its place in the batch.
  EXPECT_EQ(m.colors[n].r, 0.f);
  EXPECT_EQ(m.colors[n].g, 1.f);

  // Changing again in the next frame (a fade, a move): drawn alone until it settles.
  f.objects[1].look.color = Vec4(0.f, 0.9f, 0.f, 1.f);
  // The change one frame earlier ended the long unchanged spell, so this one has to wait out
  // framesToSettle.
  f.Run(1);
  ASSERT_EQ(f.single.size(), 1u);
  EXPECT_EQ(f.single[0].source, f.objects[1].source);
  f.objects[1].look.color = Vec4(0.f, 0.8f, 0.f, 1.f);
  f.Run(1);
  ASSERT_EQ(f.single.size(), 1u);
  f.Run(3);
  EXPECT_TRUE(f.single.empty());
}

TEST(StaticBatches, MovingSmallObjectsOfOneLookAreMergedEveryFrameIntoAKeptMesh) {
  Frames f;
  f.batches.maxMovingVertices = 100;
  auto box = MakeBox({1.f, 1.f, 1.f});
  auto big = MakeSphere(1.f, 24, 16);
  ASSERT_GT(big->vertices.size(), 100u);
  for (int i = 0; i < 3; ++i) f.Add(box, {i * 3.f, 0.f, 0.f}, f.lit, {0.f, 0.f, 1.f, 1.f});
  f.Add(box, {0.f, 5.f, 0.f}, f.road);  // a look of its own: drawn alone
  f.Add(big, {0.f, -5.f, 0.f}, f.lit);  // too big to merge every frame
  const Mesh* kept = nullptr;
  for (int frame = 0; frame < 3; ++frame) {
    for (size_t i = 0; i < 3; ++i) f.objects[i].model = glm::translate(Mat4(1.f), Vec3(i * 3.f, frame * 1.f, 0.f));
    f.single = f.objects;
    f.merged.clear();
    f.batches.Take(f.single, f.merged);
    ASSERT_TRUE(f.merged.empty()) << "nothing has settled";
    // Works on what Take left over, so the order of the two calls matters. The three blue boxes
    // merge; the road box and the big sphere stay in the single list.
    f.batches.TakeMoving(f.single, f.merged);
    ASSERT_EQ(f.merged.size(), 1u);
    ASSERT_EQ(f.single.size(), 2u);
    const Mesh& m = *f.merged[0].mesh;
    ASSERT_EQ(m.vertices.size(), 3 * box->vertices.size());
    // The second box starts after the first one's vertices; in frame 2, for example, it is
    // expected at an offset of (3, 2, 0).
    EXPECT_EQ(m.vertices[box->vertices.size()], box->vertices[0] + Vec3(3.f, frame * 1.f, 0.f)) << "where it is now";
    EXPECT_EQ(m.colors[0].b, 1.f);
    EXPECT_EQ(m.colors[0].r, 0.f);
    if (kept) EXPECT_EQ(&m, kept) << "the same mesh every frame";
    kept = &m;
  }
}

TEST(StaticBatches, MirroredObjectsAreTurnedAroundAndOnlyTrianglesInsideTheirMeshAreKept) {
  Frames f;
  // With no frames to wait, objects merge in the first frame they are seen.
  f.batches.framesToSettle = 0;
  auto tri = std::make_shared<Mesh>();
  tri->vertices = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
  tri->triangles = {0, 1, 2, 0, 1, 7};  // the second reaches past the mesh
  f.Add(tri, {0.f, 0.f, 0.f}, f.lit);
  DrawItem& mirrored = f.Add(tri, {0.f, 0.f, 0.f}, f.lit);
  mirrored.model = glm::scale(Mat4(1.f), Vec3(-1.f, 1.f, 1.f));
  f.Run(1);
  ASSERT_EQ(f.merged.size(), 1u);
  const Mesh& m = *f.merged[0].mesh;
  // Index 7 is beyond the three vertices, so that triangle is dropped from both copies. The
  // mirrored copy becomes 3, 4, 5 after the shift, and its last two indices are swapped to 3, 5, 4
  // because mirroring reverses the winding.
  EXPECT_EQ(m.triangles, (std::vector<uint32_t>{0, 1, 2, 3, 5, 4}));
  EXPECT_EQ(m.vertices[4], Vec3(-1.f, 0.f, 0.f));
  EXPECT_EQ(m.normals[3], Vec3(0.f, 1.f, 0.f)) << "a mesh without normals gets the up normal";
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(StaticBatches, ObjectsWithTheirOwnFogBandsMergeWhereTheShaderReadsTheBandPerVertex) {
  Frames f;
  f.batches.framesToSettle = 0;
  // For the shaders named here the fog band is written into the vertices' uv, so differing bands
  // no longer keep objects apart.
  f.batches.fogBandInUvShaders = {"road"};
  auto box = MakeBox();
  for (const std::string* shader : {&f.road, &f.lit})
    for (float height : {0.f, -3.f}) {
      DrawItem& d = f.Add(box, {0.f, height, 0.f}, *shader);
      d.look.fogMin = height - 12.5f;
      d.look.fogMax = height - 7.5f;
    }
  f.Run(1);
  ASSERT_EQ(f.merged.size(), 1u) << "the lit objects' bands differ: each is alone";
  EXPECT_EQ(f.single.size(), 2u);
  const DrawItem& road = f.merged[0];
  EXPECT_EQ(*road.look.shader, "road");
  EXPECT_TRUE(road.look.fogBandInUv);
  const size_t n = box->vertices.size();
  EXPECT_EQ(road.mesh->uv[0], Vec2(-12.5f, -7.5f));
  // The second road box is at height -3, so its band is -3 - 12.5 = -15.5 to -3 - 7.5 = -10.5.
  EXPECT_EQ(road.mesh->uv[n], Vec2(-15.5f, -10.5f));
}

}  // namespace
}  // namespace engine
