/*
 * Measures how many connected pieces a triangle mesh has and how much of its convex hull it fills.
 * Vertices are first joined by position, then by the triangles that share them, and the roots left
 * among the used vertices are the pieces. The same pass over the triangles sums the mesh volume,
 * which is then divided by the volume of the hull.
 */
#include "engine/physics/mesh_shape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <vector>

#include <LinearMath/btConvexHullComputer.h>

namespace engine {

namespace {

// Union-find over vertex indices.
struct Pieces {
  std::vector<uint32_t> parent;
  explicit Pieces(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  // Each step points a vertex at its grandparent, which shortens the path for later lookups.
  uint32_t Root(uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void Join(uint32_t a, uint32_t b) { parent[Root(a)] = Root(b); }
};

// Joins vertices that lie within `weld` of each other: each is keyed by its cell on a grid of
// that size, and a vertex near a cell border meets its twin in one of the neighbouring cells.
void WeldCoincident(const std::vector<Vec3>& vertices, float weld, Pieces& pieces) {
  struct KeyHash {
    size_t operator()(const std::array<int64_t, 3>& k) const {
      return static_cast<size_t>(k[0] * 73856093 ^ k[1] * 19349663 ^ k[2] * 83492791);
    }
  };
  std::unordered_map<std::array<int64_t, 3>, uint32_t, KeyHash> cells;
  cells.reserve(vertices.size());
  // The weld distance must be above zero, since it divides here.
  const float inv = 1.f / weld;
  for (uint32_t i = 0; i < vertices.size(); ++i) {
    const Vec3& v = vertices[i];
    // Floor keeps cells the same size across zero: -0.5 goes to cell -1, where a plain cast would
    // put it in cell 0 with 0.5.
    const std::array<int64_t, 3> key{static_cast<int64_t>(std::floor(v.x * inv)),
                                     static_cast<int64_t>(std::floor(v.y * inv)),
                                     static_cast<int64_t>(std::floor(v.z * inv))};
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = cells.find({key[0] + dx, key[1] + dy, key[2] + dz});
          if (it != cells.end() && glm::distance(vertices[it->second], v) <= weld) pieces.Join(i, it->second);
        }
    cells.emplace(key, i);
  }
}

// Needs at least one vertex, as it takes the address of the first; the caller passes four or more.
float HullVolume(const std::vector<Vec3>& vertices) {
  btConvexHullComputer hull;
  hull.compute(&vertices[0].x, static_cast<int>(sizeof(Vec3)), static_cast<int>(vertices.size()), 0.f, 0.f);
  if (hull.vertices.size() < 4) return 0.f;
  const btVector3 origin = hull.vertices[0];
  double volume = 0.0;
  for (int f = 0; f < hull.faces.size(); ++f) {
    // Each face is a loop of edges; a fan of triangles from its first vertex covers it.
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    const btVector3 a = hull.vertices[first->getSourceVertex()] - origin;
    for (const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
         e->getTargetVertex() != first->getSourceVertex(); e = e->getNextEdgeOfFace()) {
      const btVector3 b = hull.vertices[e->getSourceVertex()] - origin;
      const btVector3 c = hull.vertices[e->getTargetVertex()] - origin;
      // The signed volume of the tetrahedron from the origin to the triangle: corners one unit
      // along x, y and z give 1/6.
      volume += a.dot(b.cross(c)) / 6.0;
    }
  }
  return static_cast<float>(std::fabs(volume));
}

}  // namespace

MeshShape MeasureMeshShape(const Mesh& mesh, float weld) {
  MeshShape shape;
  const std::vector<Vec3>& v = mesh.vertices;
  if (v.empty() || mesh.triangles.size() < 3) return shape;
  Pieces pieces(v.size());
  WeldCoincident(v, weld, pieces);
  double volume = 0.0;
  std::vector<bool> used(v.size(), false);
  for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    // A triangle with an index past the vertices adds neither volume nor a connection.
    if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
    pieces.Join(a, b);
    pieces.Join(b, c);
    used[a] = used[b] = used[c] = true;
    // Measured from the coordinate origin, wherever the mesh lies: on a closed, evenly wound mesh
    // the parts outside it cancel. The winding decides the sign, which is dropped below.
    volume += glm::dot(v[a], glm::cross(v[b], v[c])) / 6.0;
  }
  std::vector<bool> counted(v.size(), false);
  std::vector<Vec3> usedPoints;
  for (uint32_t i = 0; i < v.size(); ++i) {
    // Vertices that no valid triangle uses would otherwise count as pieces and stretch the hull.
    if (!used[i]) continue;
    usedPoints.push_back(v[i]);
    const uint32_t root = pieces.Root(i);
    if (!counted[root]) {
      counted[root] = true;
      ++shape.pieces;
    }
  }
  shape.volume = static_cast<float>(std::fabs(volume));
  shape.hullVolume = usedPoints.size() >= 4 ? HullVolume(usedPoints) : 0.f;
  // Overlapping pieces or rounding can bring the sum above the hull's volume, so the ratio stops
  // at 1.
  shape.compactness = shape.hullVolume > 0.f ? std::min(1.f, shape.volume / shape.hullVolume) : 0.f;
  return shape;
}

}  // namespace engine
