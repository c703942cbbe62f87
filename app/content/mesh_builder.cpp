/*
 * Gathers flat-shaded faces into one growing mesh and hands out finished copies. Corners are not
 * shared between triangles, so a quad stores six vertices and neighbouring faces keep their own
 * normals and colours.
 */
#include "app/content/mesh_builder.h"

using engine::Color;
using engine::Vec3;

void MeshBuilder::Triangle(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& normal, const Color& color) {
  const uint32_t base = static_cast<uint32_t>(mesh_.vertices.size());
  const Vec3 n = engine::Normalized(normal);
  for (const Vec3& p : {p0, p1, p2}) {
    mesh_.vertices.push_back(p);
    mesh_.normals.push_back(n);
    mesh_.colors.push_back(color);
    mesh_.uv.push_back({p.x, p.z});
  }
  // Front faces are clockwise seen from the viewer: cross(p1 - p0, p2 - p0) points at it.
  const bool keep = glm::dot(glm::cross(p1 - p0, p2 - p0), normal) >= 0.f;
  // On a failed test the last two corners swap: with base 3 the indices become 3, 5, 4.
  mesh_.triangles.insert(mesh_.triangles.end(), {base, keep ? base + 1 : base + 2, keep ? base + 2 : base + 1});
}

void MeshBuilder::Quad(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& normal,
                       const Color& color) {
  Triangle(p0, p1, p2, normal, color);
  Triangle(p0, p2, p3, normal, color);
}

engine::Mesh MeshBuilder::Build() const {
  engine::Mesh m = mesh_;
  m.RecalculateBounds();
  m.MarkChanged();
  return m;
}
