// The sculpting surface: its grid, the strokes' weights, history and replay, refused grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "sculpt/im_brush.h"
#include "sculpt/incremental_modeling.h"

using engine::Vec3;
using Shape = IncrementalModeling::Shape;

namespace {

// Drives the sculpting surface with brush strokes and reads back its power field, mesh, collider,
// log and stroke history. SculptScene holds one surface and a separate brush object; Sphere and
// Box place the brush and fire a stroke through its transform, and Power looks up the grid point
// nearest to a position. The first stroke builds the maps when there are none, so most tests
// stroke at once, while some call ResetMaps first to start from a bare grid. Where a test changes
// the grid settings afterwards, it calls Rebuild before checking their effect.
struct SculptScene {
  engine::Scene scene;
  engine::GameObject* object = scene.CreateObject("surface");
  engine::MeshFilter* filter = object->AddComponent<engine::MeshFilter>();
  IncrementalModeling* surface = object->AddComponent<IncrementalModeling>();
  engine::GameObject* brushObject = scene.CreateObject("brush");

  SculptScene(float extent, float cell) {
    // The second value is a half size: an extent of 1.5 gives a box from -1.5 to 1.5 on each axis.
    surface->fixedBounds = {Vec3(0.f), Vec3(extent)};
    surface->gridSize = cell;
  }
  // The grid point nearest to `p`.
  size_t At(const Vec3& p) const {
    const IncrementalModeling& s = *surface;
    // Rounding absorbs the error of cells such as 0.3: with the origin at -1.8, the position 0.9
    // gives about 2.7 / 0.3 = 9, where truncation could land on 8. The range is not checked here,
    // so the position has to lie within the grid.
    auto axis = [&](int a) { return static_cast<int>(std::lround((p[a] - s.GridOrigin()[a]) / s.CellSize())); };
    return s.Index(axis(0), axis(1), axis(2));
  }
  float Power(const Vec3& p) const { return surface->_powerMap[At(p)]; }
  void Sphere(const Vec3& at, float radius, float power, float fade) {
    // Just the position is set, so a rotation or scale given to the brush earlier stays in force
    // for this stroke.
    brushObject->transform().SetPosition(at);
    surface->AddSphere(brushObject->transform(), radius, power, fade);
  }
  void Box(const Vec3& at, const Vec3& extents, float power, float fade) {
    brushObject->transform().SetPosition(at);
    surface->AddBox(brushObject->transform(), extents, power, fade);
  }
};

// Per axis the half count is 1 / 0.5 + 1 = 3, which gives 2 x 3 = 6 points, and 6 x 6 x 6 = 216 in
// all. The points run from -1.5 to 1 rather than symmetrically, which puts one of them exactly on
// the centre.
TEST(ImplicitSurface, GridHasSixPointsPerAxisForExtentOneAndCellHalf) {
  SculptScene s(1.f, 0.5f);
  EXPECT_TRUE(s.surface->_bMapsDirty);
  ASSERT_TRUE(s.surface->ResetMaps());
  EXPECT_FALSE(s.surface->_bMapsDirty);
  IncrementalModeling& m = *s.surface;
  EXPECT_EQ(m._countX, 6);
  EXPECT_EQ(m._countY, 6);
  EXPECT_EQ(m._countZ, 6);
  ASSERT_EQ(m._positionMap.size(), 216u);
  const float coords[6] = {-1.5f, -1.f, -0.5f, 0.f, 0.5f, 1.f};
  for (int z = 0; z < 6; ++z)
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        // x runs fastest, then y, then z: the point (1, 2, 3) has the index 1 + 12 + 108 = 121.
        const size_t i = static_cast<size_t>(x + 6 * y + 36 * z);
        EXPECT_EQ(m._positionMap[i], Vec3(coords[x], coords[y], coords[z]));
        const bool outer = x == 0 || y == 0 || z == 0 || x == 5 || y == 5 || z == 5;
        EXPECT_EQ(m._powerMapMask[i], outer ? 0.f : 1.f);
        EXPECT_EQ(m._powerMap[i], 0.f);
      }
}

TEST(IncrementalModeling, SphereStrokeWeights) {
  SculptScene s(1.5f, 0.3f);  // points at -1.8, -1.5, ..., 0, ..., 0.9, 1.2
  // The weight is (radius - distance) / fade, clamped to 0..1: full up to distance 0.8, then
  // falling to 0 at the border.
  s.Sphere(Vec3(0.f), 1.f, 1.f, 0.2f);
  EXPECT_NEAR(s.Power(Vec3(0.f)), 1.f, 1e-6f);
  EXPECT_NEAR(s.Power(Vec3(0.9f, 0.f, 0.f)), 0.5f, 1e-4f);  // 0.1 inside the border, fade 0.2
  EXPECT_NEAR(s.Power(Vec3(0.f, -0.9f, 0.f)), 0.5f, 1e-4f);
  EXPECT_EQ(s.Power(Vec3(1.2f, 0.f, 0.f)), 0.f);    // outside the sphere
  EXPECT_EQ(s.Power(Vec3(0.6f, 0.6f, 0.6f)), 0.f);  // distance 1.04

  // A stroke far larger than the box: the outer layer stays 0, everything inside is 1.
  s.Sphere(Vec3(0.f), 10.f, 1.f, 0.2f);
  const IncrementalModeling& m = *s.surface;
  // The farthest corner is about 3.1 from the centre, well short of 9.8 where the fade begins, so
  // each weight is 1 and the clamped field equals the mask exactly.
  for (size_t i = 0; i < m._powerMap.size(); ++i) EXPECT_EQ(m._powerMap[i], m._powerMapMask[i]);

  // Carving with -1 at full strength brings 1 to 0 and nothing goes below 0.
  s.Sphere(Vec3(0.f), 1.f, -1.f, 0.2f);
  EXPECT_EQ(s.Power(Vec3(0.f)), 0.f);
  EXPECT_NEAR(s.Power(Vec3(0.9f, 0.f, 0.f)), 0.5f, 1e-4f);
  EXPECT_EQ(s.Power(Vec3(1.2f, 0.f, 0.f)), 1.f);
  for (float p : m._powerMap) EXPECT_GE(p, 0.f);
}

TEST(IncrementalModeling, BoxStrokeFadesAsTheProductOfItsAxes) {
  SculptScene s(2.f, 0.25f);
  // Each axis gives (extent - |offset|) / fade, clamped to 0..1: at 0.75 that is 0.25 / 0.5 = 0.5,
  // and at 0.5 or less it is 1.
  s.Box(Vec3(0.f), Vec3(1.f), 1.f, 0.5f);
  EXPECT_NEAR(s.Power(Vec3(0.75f, 0.75f, 0.f)), 0.25f, 1e-6f);  // 0.5 x 0.5 x 1
  EXPECT_NEAR(s.Power(Vec3(0.75f, 0.f, 0.f)), 0.5f, 1e-6f);
  EXPECT_EQ(s.Power(Vec3(0.25f, -0.5f, 0.f)), 1.f);
  EXPECT_EQ(s.Power(Vec3(1.f, 0.f, 0.f)), 0.f);  // on the border: outside
  // The same stroke again saturates at 1.
  s.Box(Vec3(0.f), Vec3(1.f), 1.f, 0.5f);
  EXPECT_NEAR(s.Power(Vec3(0.75f, 0.75f, 0.f)), 0.5f, 1e-6f);
  s.Box(Vec3(0.f), Vec3(1.f), 1.f, 0.5f);
  s.Box(Vec3(0.f), Vec3(1.f), 1.f, 0.5f);
  s.Box(Vec3(0.f), Vec3(1.f), 1.f, 0.5f);
  // Five strokes of 0.25 would add up to 1.25 here; the clamp holds the power at 1.
  EXPECT_EQ(s.Power(Vec3(0.75f, 0.75f, 0.f)), 1.f);
  EXPECT_EQ(s.Power(Vec3(0.f)), 1.f);
}

TEST(IncrementalModeling, FadeZeroGivesHardEdges) {
  SculptScene s(2.f, 0.25f);
  // A fade of 0 must not be divided by: points inside take the full weight, and the border itself
  // still counts as outside.
  s.Sphere(Vec3(0.f), 1.f, 1.f, 0.f);
  EXPECT_EQ(s.Power(Vec3(0.75f, 0.f, 0.f)), 1.f);
  EXPECT_EQ(s.Power(Vec3(0.f, 0.f, -0.75f)), 1.f);
  EXPECT_EQ(s.Power(Vec3(1.f, 0.f, 0.f)), 0.f);
  s.Box(Vec3(1.f, 1.f, 1.f), Vec3(0.5f), 1.f, 0.f);
  EXPECT_EQ(s.Power(Vec3(1.25f, 1.25f, 1.25f)), 1.f);
  EXPECT_EQ(s.Power(Vec3(1.5f, 1.f, 1.f)), 0.f);
}

// Strokes visit only the points near the brush; the result must equal the straightforward pass
// over every point, for moved, turned, scaled and mirrored brushes, and for brushes partly or
// wholly outside the box.
TEST(IncrementalModeling, StrokeWindowGivesTheSameFieldAsVisitingEveryPoint) {
  struct Case {
    Vec3 position, euler, scale;
    Shape shape;
    float fade;
  };
  // Between them the cases mix both shapes with soft and hard edges. Unequal scales such as 0.3
  // and 2 stretch the sphere into an ellipsoid, so its reach in the grid differs from its radius,
  // and -1 mirrors the box.
  const Case cases[] = {
      {{0.3f, -0.2f, 0.1f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, Shape::sphere, 0.2f},
      {{0.7f, 0.4f, -0.9f}, {30.f, 45.f, 10.f}, {0.6f, 1.4f, 0.9f}, Shape::box, 0.3f},
      {{-1.4f, 1.3f, 0.2f}, {-70.f, 10.f, 120.f}, {1.f, 0.3f, 2.f}, Shape::sphere, 0.f},
      {{0.f, 0.f, 0.f}, {15.f, 0.f, 0.f}, {-1.f, 1.f, 1.f}, Shape::box, 0.1f},
      {{9.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}, Shape::sphere, 0.2f},
      {{2.f, 2.f, 2.f}, {0.f, 30.f, 0.f}, {1.f, 1.f, 1.f}, Shape::box, 0.2f},
  };
  for (const Case& c : cases) {
    SculptScene s(1.6f, 0.1f);
    // Moving and turning the surface as well makes its own space differ from the world, so the
    // brush's matrix has to take account of both transforms.
    s.object->transform().SetPosition({0.2f, -0.1f, 0.3f});
    s.surface->transform().SetEulerAngles({0.f, 20.f, 5.f});
    ASSERT_TRUE(s.surface->ResetMaps());
    s.brushObject->transform().SetPosition(c.position);
    s.brushObject->transform().SetEulerAngles(c.euler);
    s.brushObject->transform().SetLocalScale(c.scale);
    if (c.shape == Shape::sphere) {
      s.surface->AddSphere(s.brushObject->transform(), 0.8f, 1.f, c.fade);
    } else {
      s.surface->AddBox(s.brushObject->transform(), {0.5f, 0.9f, 0.3f}, 1.f, c.fade);
    }
    // The reference uses the recorded brush, with its matrix and sizes, so the comparison is about
    // which points are visited and what weight they get.
    const IncrementalModeling::Brush& b = s.surface->_brushHistory.back();
    const IncrementalModeling& m = *s.surface;
    int touched = 0;
    for (size_t i = 0; i < m._powerMap.size(); ++i) {
      const Vec3 p(b.invTransform * engine::Vec4(m._positionMap[i], 1.f));
      float w = 0.f;
      if (c.shape == Shape::sphere) {
        const float d = glm::length(p);
        if (d < b.sphereRadius)
          w = b.fadeRadius > 0.f ? std::clamp((b.sphereRadius - d) / b.fadeRadius, 0.f, 1.f) : 1.f;
      } else {
        // Start from full weight and multiply the axes in. Once an axis makes it 0 it stays 0,
        // because later axes multiply it or set it to 0 again.
        w = 1.f;
        for (int a = 0; a < 3; ++a) {
          const float q = std::abs(p[a]);
          if (b.boxExtents[a] <= q) {
            w = 0.f;
          } else if (b.fadeRadius > 0.f) {
            w *= std::clamp((b.boxExtents[a] - q) / b.fadeRadius, 0.f, 1.f);
          }
        }
      }
      float expected = std::clamp(w, 0.f, 1.f) * m._powerMapMask[i];
      // The mesh build raises powers just at or above the threshold, in the field itself.
      const float t = m.powerThreshold;
      // A power of t + 0.0004 becomes t + 0.001, while one just below t is left alone.
      if (expected >= t && expected < t + 0.001f) expected = t + 0.001f;
      ASSERT_NEAR(m._powerMap[i], expected, 1e-5f) << "case at " << c.position.x << ", point " << i;
      touched += expected > 0.f;
    }
    // Two zero fields would match as well, so the cases that reach the box must also have changed
    // something. The brush at (2, 2, 2) is about 3.5 away and so falls outside this limit.
    if (glm::length(c.position) < 2.5f) {  // the last two lie outside the box
      EXPECT_GT(touched, 0) << c.position.x << "," << c.position.y;
    }
  }
}

TEST(IncrementalModeling, HistoryReplayRebuildAndClear) {
  SculptScene s(1.5f, 0.1f);
  s.Sphere(Vec3(0.f), 1.f, 1.f, 0.2f);
  s.Box(Vec3(0.5f, 0.f, 0.f), Vec3(0.4f), -1.f, 0.1f);
  ASSERT_EQ(s.surface->_brushHistory.size(), 2u);
  EXPECT_EQ(s.surface->_brushHistory[0].shape, Shape::sphere);
  EXPECT_EQ(s.surface->_brushHistory[0].boxExtents, Vec3(1.f));
  // This stroke was a box of extents 0.4, yet its record has a sphere radius of 1: the size
  // belonging to the other shape is not taken from the stroke.
  EXPECT_EQ(s.surface->_brushHistory[1].sphereRadius, 1.f);
  const auto shaped = s.filter->mesh;
  ASSERT_TRUE(shaped);
  ASSERT_GT(shaped->VertexCount(), 0u);

  // The stroke matrix is kept: moving the brush afterwards changes nothing on a rebuild.
  s.brushObject->transform().SetPosition({5.f, 5.f, 5.f});
  s.surface->Rebuild();
  // Replaying the two recorded strokes in order gives exactly the same vertices, but in a new mesh
  // object.
  EXPECT_EQ(s.filter->mesh->vertices, shaped->vertices);
  EXPECT_NE(s.filter->mesh, shaped);

  // Cleared history keeps the shape until the next rebuild, which starts from nothing.
  const std::vector<float> field = s.surface->_powerMap;
  s.surface->ClearHistory();
  EXPECT_EQ(s.surface->_powerMap, field);
  s.surface->Rebuild();
  EXPECT_EQ(s.filter->mesh->VertexCount(), 0u);

  SculptScene off(1.5f, 0.1f);
  off.surface->bSaveBrushHistory = false;
  off.Sphere(Vec3(0.f), 1.f, 1.f, 0.2f);  // before any maps: lost, not kept
  EXPECT_EQ(off.filter->mesh->VertexCount(), 0u);
  // The lost stroke left maps behind, so this one can go straight into the field although it is
  // not recorded.
  off.Sphere(Vec3(0.f), 1.f, 1.f, 0.2f);
  EXPECT_GT(off.filter->mesh->VertexCount(), 0u);
  EXPECT_TRUE(off.surface->_brushHistory.empty());
  off.surface->Rebuild();
  EXPECT_EQ(off.filter->mesh->VertexCount(), 0u);
}

TEST(IncrementalModeling, CollidersGetTheSameMeshAndReplacedMeshesAreReleased) {
  SculptScene s(1.f, 0.2f);
  s.surface->meshCollider = s.object->AddComponent<engine::MeshCollider>();
  s.Sphere(Vec3(0.f), 0.6f, 1.f, 0.2f);
  // A weak pointer does not keep the mesh alive, so it expires after the next stroke only if the
  // filter, the collider and the surface have let go of it.
  const std::weak_ptr<engine::Mesh> first = s.filter->mesh;
  EXPECT_EQ(s.surface->meshCollider->sharedMesh, s.filter->mesh);
  EXPECT_EQ(s.surface->Mesh(), s.filter->mesh);
  EXPECT_EQ(s.filter->mesh->bounds.extents.x > 0.3f, true);
  s.Sphere(Vec3(0.2f), 0.6f, 1.f, 0.2f);
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(s.surface->meshCollider->sharedMesh, s.filter->mesh);
}

TEST(IncrementalModeling, UnusableGridsAreRefusedWithAnErrorAndTheMeshStays) {
  struct Case {
    const char* name;
    Vec3 extents;
    float gridSize;
    bool automatic;
    float quality;
  };
  // The last two cases are too large in different ways. At 0.05 a box of half size 100 needs about
  // 4,000 points per axis. The flat box has little volume, but a single layer of it at 0.1 has
  // about 40,000 x 40,000 points, so the count has to come from the points per axis and not from
  // the volume.
  const Case cases[] = {
      {"zero cell", Vec3(1.f), 0.f, false, 0.2f},
      {"negative cell", Vec3(1.f), -0.5f, false, 0.2f},
      {"nan cell", Vec3(1.f), std::nanf(""), false, 0.2f},
      {"auto, flat box", Vec3(1.f, 0.f, 1.f), 0.2f, true, 0.2f},
      {"auto, no quality", Vec3(1.f), 0.2f, true, 0.f},
      {"too many cells", Vec3(100.f), 0.05f, false, 0.2f},
      {"flat but huge", Vec3(2000.f, 0.001f, 2000.f), 0.1f, false, 0.2f},
  };
  for (const Case& c : cases) {
    SculptScene s(1.f, 0.2f);
    s.Sphere(Vec3(0.f), 0.6f, 1.f, 0.2f);
    const auto shown = s.filter->mesh;
    ASSERT_GT(shown->VertexCount(), 0u);
    s.surface->fixedBounds.extents = c.extents;
    s.surface->gridSize = c.gridSize;
    s.surface->bAutoGridSize = c.automatic;
    s.surface->autoGridQuarity = c.quality;
    engine::LogCapture log;
    s.surface->Rebuild();
    EXPECT_TRUE(log.Contains("ImplicitSurface: ")) << c.name;
    EXPECT_TRUE(s.surface->GridError().has_value()) << c.name;
    EXPECT_EQ(s.filter->mesh, shown) << c.name;
    // Refusal empties the maps but not the filter: the old mesh stays on show without a field
    // behind it.
    EXPECT_TRUE(s.surface->_powerMap.empty()) << c.name;
    s.Sphere(Vec3(0.f), 0.6f, 1.f, 0.2f);  // strokes on a refused grid change nothing
    EXPECT_EQ(s.filter->mesh, shown) << c.name;
  }
  // The automatic size for a 10-unit box at full quality is accepted.
  SculptScene fine(5.f, 0.2f);
  fine.surface->bAutoGridSize = true;
  fine.surface->autoGridQuarity = 1.f;
  EXPECT_TRUE(fine.surface->ResetMaps());
  // Full quality splits the 10-unit side into 100 cells of 0.1, about a million points in all.
  EXPECT_NEAR(fine.surface->CellSize(), 0.1f, 1e-4f);
}

// A brush whose field is undefined somewhere (scaled to nothing, placed at infinity or NaN,
// or with a size or power that is no number) is refused with one error line; the surface,
// its mesh and its history stay as they were, and later strokes still work.
TEST(IncrementalModeling, StrokesWithAnUndefinedFieldAreRefusedAndChangeNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  struct Case {
    const char* name;
    Vec3 scale, position;
    float size, power, fade;
  };
  // A scale of 0 on even one axis leaves the matrix without an inverse, so points cannot be
  // brought into the brush's space. Less-than and greater-than are false for NaN, so a plain range
  // test may let it through.
  const Case cases[] = {
      {"scaled to nothing", Vec3(0.f), Vec3(0.f), 0.5f, 1.f, 0.1f},
      {"flat on one axis", Vec3(1.f, 0.f, 1.f), Vec3(0.f), 0.5f, 1.f, 0.1f},
      {"nan scale", Vec3(nan), Vec3(0.f), 0.5f, 1.f, 0.1f},
      {"at infinity", Vec3(1.f), Vec3(inf, 0.f, 0.f), 0.5f, 1.f, 0.1f},
      {"nan place", Vec3(1.f), Vec3(0.f, nan, 0.f), 0.5f, 1.f, 0.1f},
      {"nan size", Vec3(1.f), Vec3(0.f), nan, 1.f, 0.1f},
      {"infinite size", Vec3(1.f), Vec3(0.f), inf, 1.f, 0.1f},
      {"infinite power", Vec3(1.f), Vec3(0.f), 0.5f, -inf, 0.1f},
      {"nan fade", Vec3(1.f), Vec3(0.f), 0.5f, 1.f, nan},
  };
  for (const Case& c : cases) {
    for (Shape shape : {Shape::sphere, Shape::box}) {
      SCOPED_TRACE(std::string(c.name) + (shape == Shape::box ? ", box" : ", sphere"));
      SculptScene s(1.f, 0.25f);
      s.Sphere(Vec3(0.f), 0.6f, 1.f, 0.2f);
      const std::vector<float> field = s.surface->_powerMap;
      const auto shown = s.filter->mesh;
      s.brushObject->transform().SetLocalScale(c.scale);
      engine::LogCapture log;
      if (shape == Shape::sphere) {
        s.Sphere(c.position, c.size, c.power, c.fade);
      } else {
        s.Box(c.position, Vec3(c.size), c.power, c.fade);
      }
      EXPECT_EQ(log.Lines().size(), 1u);
      EXPECT_TRUE(log.Contains("a stroke is refused"));
      // NaN is not equal to itself, so this equality also shows that none got into the field.
      EXPECT_EQ(s.surface->_powerMap, field);
      EXPECT_EQ(s.filter->mesh, shown);
      EXPECT_EQ(s.surface->_brushHistory.size(), 1u);
      s.brushObject->transform().SetLocalScale(Vec3(1.f));
      s.Sphere(Vec3(0.f), 0.9f, 1.f, 0.2f);  // a usable stroke afterwards still acts
      // The point lies beyond the first sphere's radius of 0.6, and its weight in the new one is
      // (0.9 - 0.75) / 0.2 = 0.75, so its power comes from the last stroke.
      EXPECT_GT(s.Power(Vec3(0.75f, 0.f, 0.f)), 0.f);
    }
  }
}

TEST(IMBrush, FiresItsShapeAtTheSurfaceAboveIt) {
  SculptScene s(1.5f, 0.1f);
  engine::GameObject* holder = s.scene.CreateObject("holder", &s.object->transform());
  engine::GameObject* tip = s.scene.CreateObject("tip", &holder->transform());
  tip->transform().SetPosition({0.3f, 0.f, 0.f});
  auto* sphere = tip->AddComponent<IMBrushSphere>();
  sphere->radius = 0.5f;
  sphere->bSubtract = true;
  sphere->Draw();
  EXPECT_EQ(sphere->im.Get(), s.surface);
  ASSERT_EQ(s.surface->_brushHistory.size(), 1u);
  EXPECT_EQ(s.surface->_brushHistory[0].powerScale, -1.f);
  EXPECT_EQ(s.surface->_brushHistory[0].sphereRadius, 0.5f);
  EXPECT_EQ(s.surface->_brushHistory[0].fadeRadius, 0.2f);

  auto* box = tip->AddComponent<IMBrushBox>();
  box->Draw();
  ASSERT_EQ(s.surface->_brushHistory.size(), 2u);
  EXPECT_EQ(s.surface->_brushHistory[1].shape, Shape::box);
  EXPECT_EQ(s.surface->_brushHistory[1].powerScale, 1.f);
  EXPECT_EQ(s.surface->_brushHistory[1].boxExtents, Vec3(1.f));
  // The subtracting sphere left this point at 0, since powers do not go below it, so what is found
  // here comes from the box.
  EXPECT_GT(s.Power({0.3f, 0.f, 0.f}), 0.f);

  auto* stray = s.scene.CreateObject("stray")->AddComponent<IMBrushSphere>();
  engine::LogCapture log;
  // Drawn twice because the error has to be reported each time, not just for the first failure.
  stray->Draw();
  stray->Draw();
  int errors = 0;
  for (const std::string& line : log.Lines())
    errors += line.find("no IncrementalModeling component for this brush found in hierarchy.") != std::string::npos;
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(s.surface->_brushHistory.size(), 2u);
}

}  // namespace
