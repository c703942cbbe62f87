#pragma once
// Mesh data on the CPU, with no GL in it. The renderer uploads a mesh when its
// version changes (every setter bumps it), so a mesh rebuilt every frame is sent once per frame.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Color {
  float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
  bool operator==(const Color&) const = default;
};

// Up to two skinning influences per vertex; weights sum to 1 when any bone is named.
struct BoneWeight {
  int boneIndex0 = 0;
  int boneIndex1 = 0;
  float weight0 = 0.f;
  float weight1 = 0.f;
  bool operator==(const BoneWeight&) const = default;
};

// How the index list joins vertices: three per triangle, two per line, or one per point.
enum class MeshTopology { Triangles, Lines, Points };

// Axis-aligned box by centre and half-size.
struct Bounds {
  Vec3 center{0.f};
  Vec3 extents{0.f};
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.f; }
  bool operator==(const Bounds&) const = default;
};

// Counts the meshes alive in the process (soak runs watch it for leaks); a member of Mesh, so
// Mesh keeps its implicit copy and move.
class LiveMeshCount {
 public:
  LiveMeshCount() { ++count_; }
  LiveMeshCount(const LiveMeshCount&) { ++count_; }
  LiveMeshCount& operator=(const LiveMeshCount&) = default;
  ~LiveMeshCount() { --count_; }
  static size_t Count() { return count_; }

 private:
  static inline size_t count_ = 0;
};

class Mesh {
 public:
  // Meshes alive in the process.
  static size_t LiveCount() { return LiveMeshCount::Count(); }

  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uv;
  std::vector<Color> colors;
  std::vector<BoneWeight> boneWeights;
  std::vector<Mat4> bindposes;
  // The index list: three indices per triangle (clockwise front faces), or two per line or one
  // per point when `topology` says so.
  std::vector<uint32_t> triangles;
  MeshTopology topology = MeshTopology::Triangles;
  Bounds bounds;

  // Bounds from the vertices (zero box for an empty mesh).
  void RecalculateBounds();
  void Clear();
  // Call after changing the data so renderers upload it again.
  void MarkChanged() { ++version_; }
  uint64_t Version() const { return version_; }
  size_t VertexCount() const { return vertices.size(); }
  size_t TriangleCount() const { return topology == MeshTopology::Triangles ? triangles.size() / 3 : 0; }

 private:
  uint64_t version_ = 1;
  LiveMeshCount live_;
};

inline void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds = {};
    return;
  }
  Vec3 lo = vertices.front(), hi = vertices.front();
  for (const Vec3& v : vertices) {
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  bounds.center = (lo + hi) * 0.5f;
  bounds.extents = (hi - lo) * 0.5f;
}

inline void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  uv.clear();
  colors.clear();
  boneWeights.clear();
  bindposes.clear();
  triangles.clear();
  bounds = {};
  MarkChanged();
}

}  // namespace engine
