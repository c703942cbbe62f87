// Camera projection and primitive meshes: CPU only, no GL.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/primitives.h"

using engine::Vec3;

namespace {

struct Pose {
  Vec3 position, euler;
};

// Points on the camera's axis land at the screen centre at their distance; a point to the
// camera's right lands right of it and one above lands above it (left-handed, y up).
TEST(Camera, WorldToScreenPointHandedness) {
  const Pose poses[] = {{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
                        {{3.f, 4.f, -7.f}, {25.f, -140.f, 0.f}},
                        {{-2.f, 1.f, 9.f}, {-10.f, 80.f, 15.f}}};
  for (const Pose& pose : poses) {
    engine::Scene scene;
    scene.screen.width = 540;
    scene.screen.height = 960;
    auto* cam = scene.CreateObject("cam")->AddComponent<engine::Camera>();
    cam->transform().SetPosition(pose.position);
    cam->transform().SetEulerAngles(pose.euler);
    const engine::Transform& t = cam->transform();
    for (float d : {0.5f, 5.f, 300.f}) {
      const Vec3 s = cam->WorldToScreenPoint(t.Position() + t.Forward() * d);
      EXPECT_NEAR(s.x, 270.f, 0.05f);
      EXPECT_NEAR(s.y, 480.f, 0.05f);
      EXPECT_NEAR(s.z, d, 1e-3f * d);
    }
    const Vec3 right = cam->WorldToScreenPoint(t.Position() + t.Forward() * 5.f + t.Right());
    const Vec3 up = cam->WorldToScreenPoint(t.Position() + t.Forward() * 5.f + t.Up());
    EXPECT_GT(right.x, 300.f);
    EXPECT_NEAR(right.y, 480.f, 0.05f);
    EXPECT_GT(up.y, 510.f);
    EXPECT_NEAR(up.x, 270.f, 0.05f);
    const Vec3 behind = cam->WorldToScreenPoint(t.Position() - t.Forward() * 2.f);
    EXPECT_NEAR(behind.z, -2.f, 1e-3f);
  }
}

// The vertical field of view spans the screen height: a point at the edge of it lands on the top row.
TEST(Camera, FieldOfViewIsVertical) {
  engine::Scene scene;
  auto* cam = scene.CreateObject("cam")->AddComponent<engine::Camera>();
  cam->fieldOfView = 60.f;
  const float halfHeight = 10.f * std::tan(30.f * engine::kDeg2Rad);
  const Vec3 top = cam->WorldToScreenPoint({0.f, halfHeight, 10.f}, 540, 960);
  EXPECT_NEAR(top.y, 960.f, 0.1f);
  const Vec3 side = cam->WorldToScreenPoint({halfHeight * 540.f / 960.f, 0.f, 10.f}, 540, 960);
  EXPECT_NEAR(side.x, 540.f, 0.1f);
}

TEST(Camera, MainPrefersTheTaggedActiveCamera) {
  engine::Scene scene;
  EXPECT_EQ(engine::Camera::Main(scene), nullptr);
  auto* plain = scene.CreateObject("a")->AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(scene), plain);
  engine::GameObject* mainObject = scene.CreateObject("b");
  mainObject->tag = "MainCamera";
  auto* tagged = mainObject->AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(scene), tagged);
  mainObject->SetActive(false);
  EXPECT_EQ(engine::Camera::Main(scene), plain);
}

// Every primitive: indices in range, unit normals, triangles facing outward in the
// renderer's clockwise-front rule, bounds of the documented size.
TEST(Primitives, ClosedShapesFaceOutward) {
  struct Case {
    const char* name;
    std::shared_ptr<engine::Mesh> mesh;
    Vec3 size;
  };
  const Case cases[] = {
      {"box", engine::MakeBox({1.f, 2.f, 3.f}), {1.f, 2.f, 3.f}},
      {"sphere", engine::MakeSphere(0.5f, 16, 8), {1.f, 1.f, 1.f}},
      {"cylinder", engine::MakeCylinder(0.5f, 2.f, 12), {1.f, 2.f, 1.f}},
  };
  for (const Case& c : cases) {
    const engine::Mesh& m = *c.mesh;
    ASSERT_EQ(m.triangles.size() % 3, 0u) << c.name;
    ASSERT_EQ(m.normals.size(), m.vertices.size()) << c.name;
    ASSERT_EQ(m.colors.size(), m.vertices.size()) << c.name;
    for (const Vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.f, 1e-4f) << c.name;
    for (size_t t = 0; t < m.triangles.size(); t += 3) {
      for (int k = 0; k < 3; ++k) ASSERT_LT(m.triangles[t + k], m.vertices.size()) << c.name;
      const Vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], d = m.vertices[m.triangles[t + 2]];
      const Vec3 centroid = (a + b + d) / 3.f;
      EXPECT_GT(glm::dot(glm::cross(b - a, d - a), centroid), 0.f) << c.name << " triangle " << t / 3;
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.bounds.Size()[k], c.size[k], 1e-3f) << c.name;
    EXPECT_NEAR(glm::length(m.bounds.center), 0.f, 1e-4f) << c.name;
  }
}

TEST(Primitives, PlaneFacesUp) {
  auto plane = engine::MakePlane(4.f, 6.f, 3);
  EXPECT_EQ(plane->VertexCount(), 16u);
  EXPECT_EQ(plane->TriangleCount(), 18u);
  for (size_t t = 0; t < plane->triangles.size(); t += 3) {
    const Vec3 a = plane->vertices[plane->triangles[t]], b = plane->vertices[plane->triangles[t + 1]],
               c = plane->vertices[plane->triangles[t + 2]];
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.f);
  }
  EXPECT_NEAR(plane->bounds.Size().x, 4.f, 1e-5f);
  EXPECT_NEAR(plane->bounds.Size().z, 6.f, 1e-5f);
}

// A pixel's ray starts on the near plane and projects back onto that pixel at every distance.
TEST(Camera, ScreenPointToRayInvertsWorldToScreenPoint) {
  const Pose poses[] = {{{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}}, {{3.f, 4.f, -7.f}, {25.f, -140.f, 0.f}}};
  const engine::Vec2 pixels[] = {{270.f, 480.f}, {0.f, 0.f}, {539.f, 959.f}, {100.f, 700.f}};
  for (const Pose& pose : poses) {
    engine::Scene scene;
    auto* cam = scene.CreateObject("cam")->AddComponent<engine::Camera>();
    cam->transform().SetPosition(pose.position);
    cam->transform().SetEulerAngles(pose.euler);
    for (const engine::Vec2& px : pixels) {
      const engine::Ray ray = cam->ScreenPointToRay(px, 540, 960);
      EXPECT_NEAR(glm::length(ray.direction), 1.f, 1e-5f);
      EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin, 540, 960).z, cam->nearClipPlane, 1e-3f);
      for (float d : {0.f, 2.f, 50.f}) {
        const Vec3 s = cam->WorldToScreenPoint(ray.GetPoint(d), 540, 960);
        EXPECT_NEAR(s.x, px.x, 0.05f);
        EXPECT_NEAR(s.y, px.y, 0.05f);
      }
    }
    const engine::Ray centre = cam->ScreenCentreRay();  // the scene's screen is 540 x 960 by default
    EXPECT_NEAR(glm::dot(centre.direction, cam->transform().Forward()), 1.f, 1e-5f);
  }
}

}  // namespace
