// The straightforward build: full-size maps, every grid point and cube visited in order.
#include "reference_builder.h"

#include <algorithm>
#include <cmath>

#include "metaball/core/metaball_surface.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using MB = MetaballBuilder;

// Extract stops adding vertices at this count, so the highest index it can hand out is 299998.
constexpr int kVertexLimit = 299999;

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Lengths of 0.00001 or less give a zero vector instead of a division by almost nothing, so a
// vertex in a flat field gets a zero normal.
Vec3 NormalizeNormal(const Vec3& v) {
  const float len = std::sqrt(Dot(v, v));
  if (len > 0.00001f) return Vec3(v.x / len, v.y / len, v.z / len);
  return Vec3(0.f);
}

// x, y and z hold colour times power and w the summed power, so the division gives a
// power-weighted mean. Red at 0.2 and blue at 0.6 sum to (0.2, 0, 0.6, 0.8) and give (0.25, 0,
// 0.75). Without weight the result is white.
engine::Color AverageColor(const Vec4& w) {
  if (w.w <= 0.f) return engine::Color{1.f, 1.f, 1.f, 1.f};
  return engine::Color{w.x / w.w, w.y / w.w, w.z / w.w, 1.f};
}

// Borrowed arrays of nx * ny * nz entries, x fastest, which must outlive the Extract call. The
// power is not const because Extract raises some of it in place. A null color or bones switches
// that output off.
struct Input {
  int nx = 0, ny = 0, nz = 0;
  const Vec3* positions = nullptr;
  float* power = nullptr;
  float threshold = 0.f;
  bool bReverse = false;
  Vec3 uDir{0.f}, vDir{0.f}, uvOffset{0.f};
  const Vec4* color = nullptr;
  const metaball_detail::PointBoneWeight* bones = nullptr;
};

// The vertex lists run in parallel, one entry per vertex, except that colors and bones stay empty
// when their input is null. Triangles index into them.
struct Output {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<engine::Color> colors;
  std::vector<engine::BoneWeight> bones;
  std::vector<uint32_t> triangles;
};

Vec3 Position(const Input& in, size_t i, int, int, int) { return in.positions[i]; }

// The passes depend on their order: gradients and vertices read the powers the threshold pass has
// adjusted, and triangles look up the vertex numbers stored before them.
void Extract(const Input& in, Output& out) {
  const int nx = in.nx, ny = in.ny, nz = in.nz;
  const size_t n = static_cast<size_t>(nx) * ny * nz;
  const size_t sy = static_cast<size_t>(nx), sz = static_cast<size_t>(nx) * ny;
  const float T = in.threshold;
  float* P = in.power;

  // Threshold pass: after it no inside point lies on the threshold.
  std::vector<uint8_t> insideFlag(n);
  for (size_t i = 0; i < n; ++i) {
    const bool inside = T <= P[i];
    insideFlag[i] = inside;
    // At T = 0.5 a power of 0.5 becomes about 0.501. Left on the threshold, the point would count
    // as inside for its cubes while the sign test below found no crossing on its edges.
    if (inside && P[i] - T < 0.001f) P[i] = T + 0.001f;
  }

  // Gradient of the adjusted power at interior points, in grid steps.
  std::vector<Vec3> gradient(n, Vec3(0.f));
  // Points on the grid's border keep a zero gradient, as they lack a neighbour on some side.
  for (int z = 1; z + 1 < nz; ++z) {
    for (int y = 1; y + 1 < ny; ++y) {
      for (int x = 1; x + 1 < nx; ++x) {
        const size_t i = x + y * sy + z * sz;
        Vec3 g(P[i + 1] - P[i - 1], P[i + sy] - P[i - sy], P[i + sz] - P[i - sz]);
        const float len2 = Dot(g, g);
        // Short gradients stay unnormalised, so a nearly flat end weighs less when a vertex blends
        // its two ends.
        if (len2 > 0.001f) {
          const float len = std::sqrt(len2);
          g = Vec3(g.x / len, g.y / len, g.z / len);
        }
        gradient[i] = g;
      }
    }
  }

  // Vertices, by grid point (x fastest) and then +X, +Y, +Z edge.
  std::vector<int32_t> pointMap(3 * n, -1);
  int vertexCount = 0;
  const size_t step[3] = {1, sy, sz};
  bool full = false;
  for (int z = 0; z < nz && !full; ++z) {
    for (int y = 0; y < ny && !full; ++y) {
      for (int x = 0; x < nx && !full; ++x) {
        const size_t a = x + y * sy + z * sz;
        const int c[3] = {x, y, z};
        const int dims[3] = {nx, ny, nz};
        for (int axis = 0; axis < 3; ++axis) {
          // The break leaves only the axis loop; the flag ends the other three. Edges not reached
          // keep -1 in the map.
          if (vertexCount >= kVertexLimit) {
            full = true;
            break;
          }
          if (c[axis] + 1 >= dims[axis]) continue;
          const size_t b = a + step[axis];
          const float pa = P[a], pb = P[b];
          // Only a strict change of side passes, which also guarantees that pa and pb differ in
          // the division below.
          if (!((pa - T) * (pb - T) < 0.f)) continue;
          // With pa = 0.2, pb = 0.6 and T = 0.3, t is 0.25, so the vertex lies a quarter of the
          // way from a to b.
          const float t = (T - pa) / (pb - pa);
          const float ta = 1.f - t;
          const Vec3 posA = Position(in, a, x, y, z);
          const Vec3 posB = Position(in, b, x + (axis == 0), y + (axis == 1), z + (axis == 2));
          const Vec3 position = t * posB + ta * posA;
          out.positions.push_back(position);
          const Vec3 withOffset = position + in.uvOffset;
          out.uvs.push_back(Vec2(Dot(withOffset, in.uDir), Dot(withOffset, in.vDir)));
          const Vec3 nrm = NormalizeNormal(t * gradient[b] + ta * gradient[a]);
          // The gradient points towards higher power, into the surface, so it is negated unless
          // the mesh is reversed.
          out.normals.push_back(in.bReverse ? nrm : -nrm);
          // The weighted sums are blended before the division, so the end with more colour weight
          // counts for more.
          if (in.color) out.colors.push_back(AverageColor(t * in.color[b] + ta * in.color[a]));
          if (in.bones) out.bones.push_back(metaball_detail::MergeBoneWeights(in.bones[a], in.bones[b], t));
          pointMap[a + axis * n] = vertexCount;
          ++vertexCount;
        }
      }
    }
  }

  // Triangles, cube by cube; a triangle naming an edge without a vertex is dropped whole.
  if (vertexCount <= 3) return;
  for (int z = 0; z + 1 < nz; ++z) {
    for (int y = 0; y + 1 < ny; ++y) {
      for (int x = 0; x + 1 < nx; ++x) {
        const size_t i = x + y * sy + z * sz;
        int cubeCase = 0;
        for (int c = 0; c < 8; ++c) {
          // Bits 0, 1 and 2 of c step along x, y and z: corner 5 is i + 1 + sz.
          const size_t ci = i + (c & 1) + ((c >> 1) & 1) * sy + ((c >> 2) & 1) * sz;
          if (insideFlag[ci]) cubeCase |= 1 << c;
        }
        // Edges are numbered 4 * axis + B + 2 * j, which must agree with the pattern table's
        // indices. Edge 5 is A = 1, B = 1, j = 0: the +Y edge starting at i + sz.
        int32_t edge[12];
        for (int A = 0; A < 3; ++A) {
          for (int B = 0; B < 2; ++B) {
            for (int j = 0; j < 2; ++j) {
              size_t start;
              if (A == 0)
                start = i + B * sy + j * sz;
              else if (A == 1)
                start = i + j + B * sz;
              else
                start = i + B + j * sy;
              edge[4 * A + B + 2 * j] = pointMap[start + A * n];
            }
          }
        }
        const MB::MB3DCubePattern& pattern = MB::__cubePatterns[cubeCase];
        const int count = pattern.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
        for (int k = 0; k + 2 < count; k += 3) {
          const int32_t v0 = edge[pattern.IndexBuf[k]];
          const int32_t v1 = edge[pattern.IndexBuf[k + 1]];
          const int32_t v2 = edge[pattern.IndexBuf[k + 2]];
          // Checked while still signed, since -1 would turn into a huge index in the cast.
          if (v0 < 0 || v1 < 0 || v2 < 0) continue;
          out.triangles.push_back(static_cast<uint32_t>(v0));
          out.triangles.push_back(static_cast<uint32_t>(v1));
          out.triangles.push_back(static_cast<uint32_t>(v2));
        }
      }
    }
  }
}

void Write(engine::Mesh& mesh, const Output& s, bool bReverse, bool withSkin, bool withColor) {
  mesh.vertices = s.positions;
  mesh.uv = s.uvs;
  if (withColor) mesh.colors = s.colors;
  mesh.normals = s.normals;
  mesh.triangles = s.triangles;
  // Reversing the whole list flips each triangle's winding and also the order of the triangles: 0
  // 1 2 3 4 5 becomes 5 4 3 2 1 0.
  if (bReverse) std::reverse(mesh.triangles.begin(), mesh.triangles.end());
  if (withSkin) mesh.boneWeights = s.bones;
}

}  // namespace

void ReferenceBuildMetaballMesh(engine::Mesh& mesh, Vec3 center, Vec3 extent, float cellSize,
                                const std::vector<MetaballPointInfo>& points, float powerThreshold, bool bReverse,
                                Vec3 uDir, Vec3 vDir, Vec3 uvOffset, bool withSkin, bool withColor) {
  int half[3], res[3];
  Vec3 origin;
  for (int a = 0; a < 3; ++a) {
    // Extent 1 with cells of 0.3 gives 4 + 1 = 5, so 10 points run from 1.5 below the centre to
    // 1.2 above it and still cover the extent.
    half[a] = static_cast<int>(std::ceil(extent[a] / cellSize)) + 1;
    res[a] = 2 * half[a];
    origin[a] = center[a] - static_cast<float>(half[a]) * cellSize;
  }
  const int nx = res[0], ny = res[1], nz = res[2];
  const size_t n = static_cast<size_t>(nx) * ny * nz;
  const size_t sy = nx, sz = static_cast<size_t>(nx) * ny;
  std::vector<Vec3> positionMap(n);
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x)
        positionMap[x + y * sy + z * sz] =
            Vec3(static_cast<float>(x) * cellSize + origin.x, static_cast<float>(y) * cellSize + origin.y,
                 static_cast<float>(z) * cellSize + origin.z);
  std::vector<float> powerMap(n, 0.f);
  std::vector<Vec4> colorMap(n, Vec4(0.f));
  std::vector<metaball_detail::PointBoneWeight> boneMap(n);
  // Balls are added in list order because float sums depend on it, and p is the bone number
  // recorded.
  for (size_t p = 0; p < points.size(); ++p) {
    const MetaballPointInfo& ball = points[p];
    // The window is rounded outwards and clamped to the grid. A ball wholly outside gets lo above
    // hi, and its loops do nothing.
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] =
          std::max(0, half[a] + static_cast<int>(std::floor((ball.center[a] - center[a] - ball.radius) / cellSize)));
      hi[a] = std::min(res[a] - 1,
                       half[a] + static_cast<int>(std::ceil((ball.center[a] - center[a] + ball.radius) / cellSize)));
    }
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const size_t i = x + y * sy + z * sz;
          const Vec3 rel = positionMap[i] - ball.center;
          const float d = std::sqrt(Dot(rel, rel)) / ball.radius;
          float power = 0.f;
          // Written as a negation so that NaN, from a zero radius at the ball's own centre, enters
          // the branch, where the s > 0 test turns it into zero power.
          if (!(d > 1.f)) {
            const float s = (1.f - d) * (1.f - d);
            power = s > 0.f ? s * ball.density : 0.f;
          }
          powerMap[i] += power;
          // Balls of negative density lower the power above but add neither bone nor colour.
          if (power > 0.f) {
            metaball_detail::PointBoneWeight& r = boneMap[i];
            if (r.weight[0] < power || r.weight[1] < power) {
              // The weaker slot is replaced, slot 1 on a tie, so the two strongest balls remain:
              // 0.3 arriving at 0.4 and 0.2 replaces the 0.2.
              if (r.weight[1] <= r.weight[0]) {
                r.weight[1] = power;
                r.bone[1] = static_cast<int>(p);
              } else {
                r.weight[0] = power;
                r.bone[0] = static_cast<int>(p);
              }
            }
            colorMap[i] += Vec4(ball.baseColor.x * power, ball.baseColor.y * power, ball.baseColor.z * power, power);
          }
        }
  }
  Input in;
  in.nx = nx;
  in.ny = ny;
  in.nz = nz;
  in.positions = positionMap.data();
  in.power = powerMap.data();
  in.threshold = powerThreshold;
  in.bReverse = bReverse;
  in.uDir = uDir;
  in.vDir = vDir;
  in.uvOffset = uvOffset;
  in.color = withColor ? colorMap.data() : nullptr;
  in.bones = withSkin ? boneMap.data() : nullptr;
  Output out;
  Extract(in, out);
  // Starting from an empty mesh keeps old colours or bone weights from surviving when Write skips
  // them.
  mesh = engine::Mesh();
  Write(mesh, out, bReverse, withSkin, withColor);
}

// Both maps need countX * countY * countZ entries, x fastest. Extract works directly on the
// caller's powerMap, with no colours or bones.
void ReferenceImplicitSurfaceMesh(engine::Mesh& mesh, int countX, int countY, int countZ,
                                  const std::vector<Vec3>& positionMap, std::vector<float>& powerMap, bool bReverse,
                                  float threshold, Vec3 uDir, Vec3 vDir, Vec3 uvOffset) {
  Input in;
  in.nx = countX;
  in.ny = countY;
  in.nz = countZ;
  in.positions = positionMap.data();
  in.power = powerMap.data();
  in.threshold = threshold;
  in.bReverse = bReverse;
  in.uDir = uDir;
  in.vDir = vDir;
  in.uvOffset = uvOffset;
  Output out;
  Extract(in, out);
  mesh = engine::Mesh();
  Write(mesh, out, bReverse, false, false);
}
