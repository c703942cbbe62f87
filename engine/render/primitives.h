#pragma once
// Primitive meshes built on the CPU, with normals, texture coordinates and vertex colours.
// Sizes follow the usual unit primitives: a 1 x 1 x 1 box, a sphere of diameter 1, a
// cylinder of radius 0.5 and height 2, a 10 x 10 plane facing up; all centred on the origin.
// Triangles are clockwise seen from the front (the side the normal points to).
#include <cmath>
#include <memory>
#include <utility>

#include "engine/geometry/mesh.h"

namespace engine {
namespace primitive_detail {

// Puts every triangle's winding the way the renderer's front-face rule expects: the
// cross product of (b - a, c - a) along the outward normal is clockwise on a left-handed screen.
inline void OrientTriangles(Mesh& m) {
  for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
    const Vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
    const Vec3 n = m.normals[m.triangles[t]] + m.normals[m.triangles[t + 1]] + m.normals[m.triangles[t + 2]];
    if (glm::dot(glm::cross(b - a, c - a), n) < 0.f) std::swap(m.triangles[t + 1], m.triangles[t + 2]);
  }
}

inline void Finish(Mesh& m, const Color& color) {
  m.colors.assign(m.vertices.size(), color);
  OrientTriangles(m);
  m.RecalculateBounds();
  m.MarkChanged();
}

inline void Quad(Mesh& m, const Vec3& center, const Vec3& u, const Vec3& v, const Vec3& normal) {
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  const Vec3 corners[4] = {center - u - v, center + u - v, center + u + v, center - u + v};
  const Vec2 uvs[4] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
  for (int i = 0; i < 4; ++i) {
    m.vertices.push_back(corners[i]);
    m.normals.push_back(normal);
    m.uv.push_back(uvs[i]);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.triangles.push_back(base + i);
}

}  // namespace primitive_detail

// Box of the given size, one flat-shaded quad per face.
inline std::shared_ptr<Mesh> MakeBox(const Vec3& size = Vec3(1.f), const Color& color = {}) {
  auto m = std::make_shared<Mesh>();
  const Vec3 h = size * 0.5f;
  const Vec3 axes[3] = {{1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};
  for (int a = 0; a < 3; ++a) {
    const Vec3 n = axes[a], u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
    for (float sign : {1.f, -1.f}) primitive_detail::Quad(*m, n * sign * h, u * h, v * h, n * sign);
  }
  primitive_detail::Finish(*m, color);
  return m;
}

// UV sphere; `segments` around the vertical axis, `rings` from pole to pole.
inline std::shared_ptr<Mesh> MakeSphere(float radius = 0.5f, int segments = 24, int rings = 16,
                                        const Color& color = {}) {
  auto m = std::make_shared<Mesh>();
  segments = segments < 3 ? 3 : segments;
  rings = rings < 2 ? 2 : rings;
  for (int r = 0; r <= rings; ++r) {
    const float phi = 3.14159265f * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2.f * 3.14159265f * static_cast<float>(s) / static_cast<float>(segments);
      const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      m->vertices.push_back(n * radius);
      m->normals.push_back(n);
      m->uv.push_back({static_cast<float>(s) / segments, 1.f - static_cast<float>(r) / rings});
    }
  }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      if (r != 0) m->triangles.insert(m->triangles.end(), {a, b, c});
      if (r + 1 != static_cast<uint32_t>(rings)) m->triangles.insert(m->triangles.end(), {b, d, c});
    }
  primitive_detail::Finish(*m, color);
  return m;
}

// Cylinder along y with flat caps.
inline std::shared_ptr<Mesh> MakeCylinder(float radius = 0.5f, float height = 2.f, int segments = 24,
                                          const Color& color = {}) {
  auto m = std::make_shared<Mesh>();
  segments = segments < 3 ? 3 : segments;
  const float hy = height * 0.5f;
  for (int s = 0; s <= segments; ++s) {
    const float theta = 2.f * 3.14159265f * static_cast<float>(s) / static_cast<float>(segments);
    const Vec3 n{std::cos(theta), 0.f, std::sin(theta)};
    for (float y : {-hy, hy}) {
      m->vertices.push_back(n * radius + Vec3(0.f, y, 0.f));
      m->normals.push_back(n);
      m->uv.push_back({static_cast<float>(s) / segments, y > 0.f ? 1.f : 0.f});
    }
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    const uint32_t a = s * 2, b = a + 1, c = a + 2, d = a + 3;
    m->triangles.insert(m->triangles.end(), {a, b, c, c, b, d});
  }
  for (float sign : {-1.f, 1.f}) {
    const uint32_t center = static_cast<uint32_t>(m->vertices.size());
    m->vertices.push_back({0.f, sign * hy, 0.f});
    m->normals.push_back({0.f, sign, 0.f});
    m->uv.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2.f * 3.14159265f * static_cast<float>(s) / static_cast<float>(segments);
      m->vertices.push_back({std::cos(theta) * radius, sign * hy, std::sin(theta) * radius});
      m->normals.push_back({0.f, sign, 0.f});
      m->uv.push_back({0.5f + 0.5f * std::cos(theta), 0.5f + 0.5f * std::sin(theta)});
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
      m->triangles.insert(m->triangles.end(), {center, center + 1 + s, center + 2 + s});
  }
  primitive_detail::Finish(*m, color);
  return m;
}

// Plane in x-z facing +y, split into `subdivisions` x `subdivisions` quads.
inline std::shared_ptr<Mesh> MakePlane(float width = 10.f, float depth = 10.f, int subdivisions = 1,
                                       const Color& color = {}) {
  auto m = std::make_shared<Mesh>();
  subdivisions = subdivisions < 1 ? 1 : subdivisions;
  const uint32_t n = static_cast<uint32_t>(subdivisions);
  for (uint32_t j = 0; j <= n; ++j)
    for (uint32_t i = 0; i <= n; ++i) {
      const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
      m->vertices.push_back({(u - 0.5f) * width, 0.f, (v - 0.5f) * depth});
      m->normals.push_back({0.f, 1.f, 0.f});
      m->uv.push_back({u, v});
    }
  for (uint32_t j = 0; j < n; ++j)
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      m->triangles.insert(m->triangles.end(), {a, b, d, a, d, c});
    }
  primitive_detail::Finish(*m, color);
  return m;
}

// Sets every vertex colour of a mesh.
inline void SetVertexColor(Mesh& m, const Color& color) {
  m.colors.assign(m.vertices.size(), color);
  m.MarkChanged();
}

}  // namespace engine
