// Surface extraction shared by both mesh builders, from the threshold pass on.
#include "metaball/metaball_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "metaball/metaball_builder.h"

namespace metaball_detail {

bool ComputeGrid(const Vec3& center, const Vec3& extent, float cellSize, GridSize& out) {
  if (!(cellSize > 0.f) || !std::isfinite(cellSize)) return false;
  int64_t points = 1;
  for (int a = 0; a < 3; ++a) {
    const float cells = std::ceil(extent[a] / cellSize);
    if (!std::isfinite(cells) || !std::isfinite(center[a]) || cells < 0.f || cells > 1.0e6f) return false;
    out.half[a] = static_cast<int>(cells) + 1;
    out.res[a] = 2 * out.half[a];
    points *= out.res[a];
  }
  // Three vertex slots per point must stay addressable with 32-bit indices.
  if (points > std::numeric_limits<int32_t>::max() / 3) return false;
  out.cell = cellSize;
  for (int a = 0; a < 3; ++a) {
    out.actualExtent[a] = static_cast<float>(out.half[a]) * cellSize;
    out.origin[a] = center[a] - static_cast<float>(out.half[a]) * cellSize;
  }
  return true;
}

engine::BoneWeight MergeBoneWeights(const PointBoneWeight& a, const PointBoneWeight& b, float t) {
  // Up to four candidates; the same ball at both ends is summed.
  int32_t bone[4];
  float weight[4];
  int n = 0;
  auto add = [&](int32_t idx, float w) {
    if (!(w > 0.f)) return;
    for (int i = 0; i < n; ++i) {
      if (bone[i] == idx) {
        weight[i] += w;
        return;
      }
    }
    bone[n] = idx;
    weight[n] = w;
    ++n;
  };
  const float ta = 1.f - t;
  for (int s = 0; s < 2; ++s) {
    if (a.weight[s] > 0.f) add(a.bone[s], ta * a.weight[s]);
  }
  for (int s = 0; s < 2; ++s) {
    if (b.weight[s] > 0.f) add(b.bone[s], t * b.weight[s]);
  }
  engine::BoneWeight out;
  if (n == 0) return out;
  // Strongest first; equal weights keep the lower bone index first.
  auto better = [&](int i, int j) {
    return weight[i] > weight[j] || (weight[i] == weight[j] && bone[i] < bone[j]);
  };
  int first = 0;
  for (int i = 1; i < n; ++i) {
    if (better(i, first)) first = i;
  }
  int second = -1;
  for (int i = 0; i < n; ++i) {
    if (i == first) continue;
    if (second < 0 || better(i, second)) second = i;
  }
  const float w0 = weight[first];
  const float w1 = second >= 0 ? weight[second] : 0.f;
  const float sum = w0 + w1;
  out.boneIndex0 = bone[first];
  out.weight0 = w0 / sum;
  if (second >= 0) {
    out.boneIndex1 = bone[second];
    out.weight1 = w1 / sum;
  }
  return out;
}

namespace {

Vec3 GridPosition(const SurfaceInput& in, size_t i, int x, int y, int z) {
  if (in.grid) return in.grid->Position(x, y, z);
  return in.positions[i];
}

}  // namespace

void ExtractSurface(const SurfaceInput& in, SurfaceScratch& out) {
  const int nx = in.nx, ny = in.ny, nz = in.nz;
  const size_t n = static_cast<size_t>(nx) * ny * nz;
  const size_t sy = static_cast<size_t>(nx), sz = static_cast<size_t>(nx) * ny;
  const float T = in.threshold;
  float* P = in.power;

  out.positions.clear();
  out.normals.clear();
  out.uvs.clear();
  out.colors.clear();
  out.bones.clear();
  out.triangles.clear();

  // Threshold pass: after it no inside point lies on the threshold.
  std::vector<uint8_t> insideFlag(n);
  for (size_t i = 0; i < n; ++i) {
    const bool inside = T <= P[i];
    insideFlag[i] = inside;
    if (inside && P[i] - T < kThresholdLift) P[i] = T + kThresholdLift;
  }

  // Gradient of the adjusted power at interior points, in grid steps.
  std::vector<Vec3> gradient(n, Vec3(0.f));
  for (int z = 1; z + 1 < nz; ++z) {
    for (int y = 1; y + 1 < ny; ++y) {
      for (int x = 1; x + 1 < nx; ++x) {
        const size_t i = x + y * sy + z * sz;
        Vec3 g(P[i + 1] - P[i - 1], P[i + sy] - P[i - sy], P[i + sz] - P[i - sz]);
        const float len2 = Dot(g, g);
        if (len2 > kGradientNormalizeMin) {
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
          if (vertexCount >= kVertexLimit) {
            full = true;
            break;
          }
          if (c[axis] + 1 >= dims[axis]) continue;
          const size_t b = a + step[axis];
          const float pa = P[a], pb = P[b];
          if (!((pa - T) * (pb - T) < 0.f)) continue;
          const float t = (T - pa) / (pb - pa);
          const float ta = 1.f - t;
          const Vec3 posA = GridPosition(in, a, x, y, z);
          const Vec3 posB = GridPosition(in, b, x + (axis == 0), y + (axis == 1), z + (axis == 2));
          const Vec3 position = t * posB + ta * posA;
          out.positions.push_back(position);
          const Vec3 withOffset = position + in.uvOffset;
          out.uvs.push_back(Vec2(Dot(withOffset, in.uDir), Dot(withOffset, in.vDir)));
          const Vec3 nrm = NormalizeNormal(t * gradient[b] + ta * gradient[a]);
          out.normals.push_back(in.bReverse ? nrm : -nrm);
          if (in.color) out.colors.push_back(AverageColor(t * in.color[b] + ta * in.color[a]));
          if (in.bones) out.bones.push_back(MergeBoneWeights(in.bones[a], in.bones[b], t));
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
          const size_t ci = i + (c & 1) + ((c >> 1) & 1) * sy + ((c >> 2) & 1) * sz;
          if (insideFlag[ci]) cubeCase |= 1 << c;
        }
        int32_t edge[12];
        for (int A = 0; A < 3; ++A) {
          for (int B = 0; B < 2; ++B) {
            for (int j = 0; j < 2; ++j) {
              size_t start;
              if (A == 0) start = i + B * sy + j * sz;
              else if (A == 1) start = i + j + B * sz;
              else start = i + B + j * sy;
              edge[4 * A + B + 2 * j] = pointMap[start + A * n];
            }
          }
        }
        const MetaballBuilder::MB3DCubePattern& pattern = MetaballBuilder::__cubePatterns[cubeCase];
        const int count = pattern.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
        for (int k = 0; k + 2 < count; k += 3) {
          const int32_t v0 = edge[pattern.IndexBuf[k]];
          const int32_t v1 = edge[pattern.IndexBuf[k + 1]];
          const int32_t v2 = edge[pattern.IndexBuf[k + 2]];
          if (v0 < 0 || v1 < 0 || v2 < 0) continue;
          out.triangles.push_back(static_cast<uint32_t>(v0));
          out.triangles.push_back(static_cast<uint32_t>(v1));
          out.triangles.push_back(static_cast<uint32_t>(v2));
        }
      }
    }
  }
}

void WriteMesh(engine::Mesh& mesh, const SurfaceScratch& s, bool bReverse, bool withSkin, bool withColor) {
  mesh.vertices.assign(s.positions.begin(), s.positions.end());
  mesh.uv.assign(s.uvs.begin(), s.uvs.end());
  // Lists that were not asked for are emptied so that a reused mesh never keeps stale entries;
  // bind poses belong to the caller and stay.
  if (withColor) {
    mesh.colors.assign(s.colors.begin(), s.colors.end());
  } else {
    mesh.colors.clear();
  }
  mesh.normals.assign(s.normals.begin(), s.normals.end());
  if (bReverse) {
    mesh.triangles.assign(s.triangles.rbegin(), s.triangles.rend());
  } else {
    mesh.triangles.assign(s.triangles.begin(), s.triangles.end());
  }
  if (withSkin) {
    mesh.boneWeights.assign(s.bones.begin(), s.bones.end());
  } else {
    mesh.boneWeights.clear();
  }
  mesh.MarkChanged();
}

}  // namespace metaball_detail
