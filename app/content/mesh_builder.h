#pragma once
// Small helper for building content meshes face by face with flat normals and vertex colours.
#include "engine/geometry/mesh.h"

class MeshBuilder {
 public:
  // Adds a quad p0-p1-p2-p3 (in order around its rim) facing `normal`; the winding is
  // chosen so that the face is a front face seen from the side the normal points to.
  void Quad(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2, const engine::Vec3& p3,
            const engine::Vec3& normal, const engine::Color& color);
  void Triangle(const engine::Vec3& p0, const engine::Vec3& p1, const engine::Vec3& p2, const engine::Vec3& normal,
                const engine::Color& color);
  engine::Mesh Build() const;

 private:
  engine::Mesh mesh_;
};
