#pragma once
// Internal pieces shared by the two mesh builders (balls and ready-made grid): grid placement,
// the numeric helpers whose exact operation order fixes the output bits, and the surface
// extraction from the threshold pass on. Not part of the toolkit's interface.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh.h"
#include "metaball/core/metaball_triangles.h"

namespace metaball_detail {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// A build makes at most this many vertices.
constexpr int kVertexLimit = 299999;
// Inside values closer than this to the threshold are raised to threshold + kThresholdLift.
constexpr float kThresholdLift = 0.001f;
// A gradient is normalised only when its squared length exceeds this.
constexpr float kGradientNormalizeMin = 0.001f;
// A normal of this length or less becomes the zero vector.
constexpr float kNormalEpsilon = 0.00001f;

inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

// Normal direction: unit vector, or zero for a vector of length 0.00001 or less.
inline Vec3 NormalizeNormal(const Vec3& v) {
  const float len = Length(v);
  if (len > kNormalEpsilon) return Vec3(v.x / len, v.y / len, v.z / len);
  return Vec3(0.f);
}

// Gradient direction: normalised only when its squared length exceeds the floor.
inline Vec3 NormalizeGradient(const Vec3& g) {
  const float len2 = Dot(g, g);
  if (len2 > kGradientNormalizeMin) {
    const float len = std::sqrt(len2);
    return Vec3(g.x / len, g.y / len, g.z / len);
  }
  return g;
}

// Regular grid covering centre +- extent: half = ceil(extent / cell) + 1 points per side.
struct GridSize {
  int half[3] = {1, 1, 1};
  int res[3] = {2, 2, 2};
  float cell = 1.f;
  Vec3 origin{0.f};
  Vec3 actualExtent{0.f};
  float Coord(int axis, int i) const { return static_cast<float>(i) * cell + origin[axis]; }
  Vec3 Position(int x, int y, int z) const { return Vec3(Coord(0, x), Coord(1, y), Coord(2, z)); }
};

// False when the cell size is not positive or the grid could not be addressed.
bool ComputeGrid(const Vec3& center, const Vec3& extent, float cellSize, GridSize& out);

// Floats per field row for nx points: at least eight floats of padding, rounded up to whole 64-byte
// cache lines (sixteen floats), so that rows of a line-aligned layer each start on a line.
inline size_t RowStride(int nx) { return (static_cast<size_t>(nx) + 8 + 15) & ~size_t{15}; }

// Most working memory a ball build may take; a grid needing more is refused.
constexpr size_t kMaxWorkingBytes = size_t{256} << 20;

// Working memory of a ball build on this grid with colours: the ring of field layers, the row
// tables and the extraction's layer maps.
size_t GridWorkingBytes(const GridSize& grid);
inline bool GridFitsMemory(const GridSize& grid) { return GridWorkingBytes(grid) <= kMaxWorkingBytes; }

// The two balls with the most power at a grid point (raw powers).
struct PointBoneWeight {
  float weight[2] = {0.f, 0.f};
  int32_t bone[2] = {0, 0};
};

inline void AddBoneWeight(PointBoneWeight& r, float power, int32_t bone) {
  if (r.weight[0] < power || r.weight[1] < power) {
    const int slot = r.weight[1] <= r.weight[0] ? 1 : 0;
    r.weight[slot] = power;
    r.bone[slot] = bone;
  }
}

// Skin weights of a vertex at t along the edge from grid point a to b: each ball's share is
// (1 - t) x its power record at a plus t x its record at b; the two strongest balls are kept and
// their weights scaled to sum 1.
engine::BoneWeight MergeBoneWeights(const PointBoneWeight& a, const PointBoneWeight& b, float t);

inline engine::Color AverageColor(const Vec4& w) {
  if (w.w <= 0.f) return engine::Color{1.f, 1.f, 1.f, 1.f};
  return engine::Color{w.x / w.w, w.y / w.w, w.z / w.w, 1.f};
}

// What a grid point gives the vertices at its edge ends: the colour sum of the balls that reach it
// (red, green and blue each times the power, then the power) and its bone record.
struct PointRecords {
  Vec4* colors = nullptr;            // null: no colours wanted
  PointBoneWeight* bones = nullptr;  // null: no bone records wanted
};

// Where the field comes from: the ball build makes each z-layer of power (and colour) just before
// the extraction needs it, in a ring of a few layers, and finds point records by asking the balls
// again.
class LayerSource {
 public:
  virtual ~LayerSource() = default;
  // Fills point layer z and points its rows in SurfaceInput's row tables at it. Called for z = 0,
  // 1, 2, ... in order; layers up to three below z stay readable.
  virtual void ProduceLayer(int z) = 0;
  // The records of the points of layer z whose bit is set in `wanted` (row y's bits start at
  // wanted[y * words]), written at index x + nx * y of the lists in `out`; for a layer that is
  // still readable. Other entries are left as they are.
  virtual void FindPointRecords(int z, const uint64_t* wanted, int words, const PointRecords& out) const = 0;
};

// The grid as rows of x-consecutive values; row r = y + ny * z. Rows that no ball reached may all
// point at one shared row (`sharedRow`), which then holds the value of every such point. The
// extraction streams through the layers in z: it reads a layer's rows only while the layers from
// one below it to two above it are readable.
struct SurfaceInput {
  int nx = 0, ny = 0, nz = 0;
  // Either the coordinates of a regular grid per axis, or one stored position per grid point.
  const float* coord[3] = {nullptr, nullptr, nullptr};
  const Vec3* positions = nullptr;
  float* const* powerRows = nullptr;  // raised in place by the threshold pass
  // Where not null, rows like powerRows that the threshold pass fills with a row's power before any
  // value is raised (points 0 to nx - 1; rows at the shared row are left alone).
  float* const* powerBeforeRows = nullptr;
  const float* sharedRow = nullptr;
  float threshold = 0.f;
  bool bReverse = false;
  Vec3 uDir{0.f}, vDir{0.f}, uvOffset{0.f};
  // Weighted colour per grid point as four channel rows (red, green, blue, weight), or null.
  const float* const* colorRows[4] = {nullptr, nullptr, nullptr, nullptr};
  bool withColor = false;  // vertex colours: from the colour rows, else from the point records
  // Bone records per grid point as four rows (weights 0 and 1, balls 0 and 1 as float bits; a ball
  // entry counts only where the weight beside it is above zero), or null.
  const float* const* boneRows[4] = {nullptr, nullptr, nullptr, nullptr};
  bool withSkin = false;          // bone weights: from the bone rows, else from the source's point records
  LayerSource* source = nullptr;  // null: every row is readable from the start
};

// Working maps kept from one build to the next (they only grow, up to kKeepBytes).
struct SurfaceScratch {
  // Inside bits of a ring of four point layers, one bit per grid point, rows padded to whole
  // words plus one.
  std::vector<uint64_t> inside;
  std::vector<uint64_t> sharedInside;  // bits of the shared row
  std::vector<uint32_t> edgeVertex;    // vertex of the +X, +Y, +Z edges of two point layers
  // The mesh lists in the making; filled up to the vertex and index counts of the build.
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uv;
  std::vector<engine::Color> colors;
  std::vector<engine::BoneWeight> boneWeights;
  std::vector<uint32_t> triangles;
  // Per layer parity, the case table as vertex slot offsets (for a grid of caseOffNx by caseOffNy
  // points per layer).
  std::vector<CaseSlots> caseOff[2];
  int caseOffNx = 0, caseOffNy = 0;
  // Point records of two point layers (by parity), for the points at crossing edge ends, and the
  // bits of the points wanted in the layer being asked for.
  std::vector<Vec4> pointColor[2];
  std::vector<PointBoneWeight> pointBone[2];
  std::vector<uint64_t> wanted;

  size_t Bytes() const;
  // What the last extraction needed of it.
  size_t lastNeed = 0;
  // Gives all memory back.
  void Release();
};

// Working memory is kept from one build to the next, so that a mesh rebuilt every frame allocates
// nothing but its lists; but not after a build that needed far less than is kept (the first
// ordinary build after a huge one gives the memory back).
constexpr size_t kKeepBytes = size_t{4} << 20;
inline bool ShouldRelease(size_t kept, size_t neededByLastBuild) {
  return kept > kKeepBytes && kept > 4 * neededByLastBuild;
}

// Threshold pass, gradient normals, vertices and triangles, written into `mesh` in this order:
// vertices, uv, colours (with colour), normals, triangles (reversed as a whole with bReverse),
// bone weights (with skin). Lists that were not asked for are emptied; bind poses stay.
void ExtractSurface(const SurfaceInput& in, SurfaceScratch& scratch, engine::Mesh& mesh);

// An empty surface: every list emptied, bind poses kept.
void WriteEmptyMesh(engine::Mesh& mesh);

}  // namespace metaball_detail
