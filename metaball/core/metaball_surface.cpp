// Surface extraction shared by both mesh builders, from the threshold pass on.
#include "metaball/core/metaball_surface.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <limits>

#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_power_kernel.h"
#include "metaball/core/metaball_vertex_batch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

size_t GridWorkingBytes(const GridSize& grid) {
  const size_t nx = grid.res[0], ny = grid.res[1], nz = grid.res[2];
  const size_t words = (nx + 63) / 64 + 1;
  const size_t ring = 4 * ny * RowStride(grid.res[0]) * 5 * sizeof(float) + 4 * ny;
  const size_t tables = ny * nz * 5 * sizeof(float*);
  const size_t layers = 4 * ny * words * sizeof(uint64_t) + 2 * nx * ny * 3 * sizeof(uint32_t);
  return ring + tables + layers;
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

constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

// The case table in the form the triangle pass reads: per case number, the number of entries
// and the edge numbers of its triangles.
struct CaseList {
  uint8_t count = 0;
  uint8_t edge[15] = {};
};

const std::array<CaseList, 256>& CaseLists() {
  static const std::array<CaseList, 256> table = [] {
    if (!MetaballBuilder::__bCubePatternsInitialized) MetaballBuilder::__InitCubePatterns();
    std::array<CaseList, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const auto& pattern = MetaballBuilder::__cubePatterns[c];
      t[c].count = static_cast<uint8_t>(pattern.MatchingInfo.GetTargetPrimitiveIndexBuffer().size());
      for (int i = 0; i < t[c].count; ++i) t[c].edge[i] = static_cast<uint8_t>(pattern.IndexBuf[i]);
    }
    return t;
  }();
  return table;
}

// Raises inside values that lie closer than the lift to the threshold and sets bit x of `bits`
// for every inside point x of the row. Each word is built in a register and stored once.
void ThresholdRow(float* p, int nx, float T, uint64_t* bits) {
  const float raised = T + kThresholdLift;
#if defined(__SSE2__)
  const __m128 tv = _mm_set1_ps(T), lift = _mm_set1_ps(kThresholdLift), rv = _mm_set1_ps(raised);
#endif
  for (int w0 = 0; w0 < nx; w0 += 64) {
    const int end = std::min(nx, w0 + 64);
    uint64_t word = 0;
    int x = w0;
#if defined(__SSE2__)
    for (; x + 4 <= end; x += 4) {
      __m128 v = _mm_loadu_ps(p + x);
      const __m128 in = _mm_cmple_ps(tv, v);
      const __m128 near = _mm_and_ps(in, _mm_cmplt_ps(_mm_sub_ps(v, tv), lift));
      if (_mm_movemask_ps(near)) {
        v = _mm_or_ps(_mm_and_ps(near, rv), _mm_andnot_ps(near, v));
        _mm_storeu_ps(p + x, v);
      }
      word |= static_cast<uint64_t>(_mm_movemask_ps(in)) << (x - w0);
    }
#endif
    for (; x < end; ++x) {
      const bool inside = T <= p[x];
      if (inside && p[x] - T < kThresholdLift) p[x] = raised;
      word |= static_cast<uint64_t>(inside) << (x - w0);
    }
    bits[w0 >> 6] = word;
  }
}

inline uint32_t TwoBits(const uint64_t* row, int x) {
  const int w = x >> 6, b = x & 63;
  const uint64_t v = b < 63 ? row[w] >> b : (row[w] >> 63) | (row[w + 1] << 1);
  return static_cast<uint32_t>(v & 3u);
}
struct Extractor {
  const SurfaceInput& in;
  SurfaceScratch& s;
  int nx, ny, nz, nw, W;
  size_t layerSize;
  float T;
  std::vector<uint64_t> validX;  // per word: bits of the x that have a +X neighbour
  bool missing = false;          // some crossing edge got no vertex
  bool sharedDone = false;       // the shared row's bits are in s.sharedInside
  size_t vertexCount = 0;
  size_t triCount = 0;
  size_t pendingCount = 0;
  int recordLayer[2] = {-1, -1};  // point layer whose records each parity's lists hold
  // The eight-wide attribute pass where the processor runs the eight-wide power kernel.
  VertexBatchComputer wide = nullptr;
  VertexBatchParams wideParams;  // for the eight- and four-wide passes

  Extractor(const SurfaceInput& input, SurfaceScratch& scratch)
      : in(input), s(scratch), nx(input.nx), ny(input.ny), nz(input.nz), T(input.threshold) {
    nw = (nx + 63) / 64;
    W = nw + 1;
    layerSize = static_cast<size_t>(nx) * ny * 3;
    validX.assign(W, 0);
    for (int x = 0; x + 1 < nx; ++x) validX[x >> 6] |= uint64_t{1} << (x & 63);
    Grow(s.inside, static_cast<size_t>(4) * ny * W);
    Grow(s.edgeVertex, 2 * layerSize);
    // Room for every edge of a layer, so noting one needs no check.
    Grow(s.pending, layerSize);
    const size_t layerPoints = static_cast<size_t>(nx) * ny;
    const bool recordColor = in.withColor && !in.colorRows[0];
    if (recordColor || in.withSkin) Grow(s.wanted, static_cast<size_t>(ny) * W);
    for (int m = 0; m < 2; ++m) {
      if (recordColor) Grow(s.pointColor[m], layerPoints);
      if (in.withSkin) Grow(s.pointBone[m], layerPoints);
    }
    wideParams.threshold = T;
    wideParams.gradientMin = kGradientNormalizeMin;
    wideParams.normalMin = kNormalEpsilon;
    for (int a = 0; a < 3; ++a) {
      wideParams.uDir[a] = in.uDir[a];
      wideParams.vDir[a] = in.vDir[a];
      wideParams.uvOffset[a] = in.uvOffset[a];
    }
    wideParams.reverse = in.bReverse;
    wideParams.withColor = in.withColor;
    if (kEightWideVertexBatch && kEightWidePowerKernel && &ActivePowerKernel() == kEightWidePowerKernel) {
      wide = kEightWideVertexBatch;
    }
  }

  template <class U>
  static void Grow(std::vector<U>& v, size_t n) {
    if (v.size() < n) v.resize(std::max(n, v.size() + v.size() / 2));
  }

  const float* Row(int y, int z) const { return in.powerRows[y + static_cast<size_t>(ny) * z]; }
  // Inside bits of row y of point layer z, from the ring of four layers.
  uint64_t* Bits(int y, int z) const { return s.inside.data() + (static_cast<size_t>(z & 3) * ny + y) * W; }

  void ThresholdLayer(int z) {
    for (int y = 0; y < ny; ++y) {
      uint64_t* bits = Bits(y, z);
      float* row = in.powerRows[y + static_cast<size_t>(ny) * z];
      bits[nw] = 0;
      if (row == in.sharedRow) {
        if (!sharedDone) {
          s.sharedInside.assign(W, 0);
          ThresholdRow(row, nx, T, s.sharedInside.data());
          sharedDone = true;
        }
        std::copy(s.sharedInside.begin(), s.sharedInside.begin() + W, bits);
        continue;
      }
      ThresholdRow(row, nx, T, bits);
    }
  }

  // Numbers the crossing edges of point layer z in order and notes them for the vertex pass.
  void EnumerateLayer(int z) {
    uint32_t* ids = s.edgeVertex.data() + (z & 1) * layerSize;
    pendingCount = 0;
    for (int y = 0; y < ny; ++y) {
      const uint64_t* I = Bits(y, z);
      const uint64_t* Iy = y + 1 < ny ? Bits(y + 1, z) : nullptr;
      const uint64_t* Iz = z + 1 < nz ? Bits(y, z + 1) : nullptr;
      const float* P = Row(y, z);
      const float* Py = Iy ? Row(y + 1, z) : nullptr;
      const float* Pz = Iz ? Row(y, z + 1) : nullptr;
      uint32_t* rowIds = ids + static_cast<size_t>(y) * nx * 3;
      for (int w = 0; w < nw; ++w) {
        const uint64_t cur = I[w];
        const uint64_t dx = (cur ^ ((cur >> 1) | (I[w + 1] << 63))) & validX[w];
        const uint64_t dy = Iy ? cur ^ Iy[w] : 0;
        const uint64_t dz = Iz ? cur ^ Iz[w] : 0;
        uint64_t any = dx | dy | dz;
        while (any) {
          const int bit = __builtin_ctzll(any);
          any &= any - 1;
          const int x = (w << 6) + bit;
          const float pa = P[x];
          const uint64_t m = uint64_t{1} << bit;
          if (dx & m) Emit(rowIds, x, 0, pa, P[x + 1], y, z);
          if (dy & m) Emit(rowIds, x, 1, pa, Py[x], y, z);
          if (dz & m) Emit(rowIds, x, 2, pa, Pz[x], y, z);
        }
      }
    }
  }

  void Emit(uint32_t* rowIds, int x, int axis, float pa, float pb, int y, int z) {
    uint32_t id = kNoVertex;
    if ((pa - T) * (pb - T) < 0.f && vertexCount + pendingCount < static_cast<size_t>(kVertexLimit)) {
      id = static_cast<uint32_t>(vertexCount + pendingCount);
      s.pending[pendingCount++] = {x, y, z, axis};
    } else {
      missing = true;
    }
    rowIds[x * 3 + axis] = id;
  }

  // Triangles of the cubes whose lowest corner lies in point layer z.
  void TrianglesOfLayer(int z) {
    const std::array<CaseList, 256>& cases = CaseLists();
    const uint32_t* L0 = s.edgeVertex.data() + (z & 1) * layerSize;
    const uint32_t* L1 = s.edgeVertex.data() + ((z + 1) & 1) * layerSize;
    ptrdiff_t off[12];
    for (int e = 0; e < 12; ++e) {
      const int A = e >> 2, B = e & 1, j = (e >> 1) & 1;
      const int dx = A == 0 ? 0 : A == 1 ? j : B;
      const int dy = A == 0 ? B : A == 1 ? 0 : j;
      const int dz = A == 0 ? j : A == 1 ? B : 0;
      off[e] = (dz ? L1 - L0 : 0) + (static_cast<ptrdiff_t>(dy) * nx + dx) * 3 + A;
    }
    // Per case, its edges' vertex slots as offsets from the cube's base slot; they depend on the
    // grid's x and y sizes and the layer's parity only, so they are kept from one call to the next.
    if (s.caseOffNx != nx || s.caseOffNy != ny) {
      s.caseOffNx = nx;
      s.caseOffNy = ny;
      s.caseOff[0].clear();
      s.caseOff[1].clear();
    }
    std::vector<int32_t>& table = s.caseOff[z & 1];
    if (table.empty()) {
      table.resize(256 * 15);
      for (int c = 0; c < 256; ++c) {
        for (int k = 0; k < cases[c].count; ++k) table[c * 15 + k] = static_cast<int32_t>(off[cases[c].edge[k]]);
      }
    }
    for (int y = 0; y + 1 < ny; ++y) {
      const uint64_t* I00 = Bits(y, z);
      const uint64_t* I10 = Bits(y + 1, z);
      const uint64_t* I01 = Bits(y, z + 1);
      const uint64_t* I11 = Bits(y + 1, z + 1);
      const uint32_t* rowIds = L0 + static_cast<size_t>(y) * nx * 3;
      for (int w = 0; w < nw; ++w) {
        const uint64_t o = I00[w] | I10[w] | I01[w] | I11[w];
        const uint64_t on = I00[w + 1] | I10[w + 1] | I01[w + 1] | I11[w + 1];
        const uint64_t a = I00[w] & I10[w] & I01[w] & I11[w];
        const uint64_t an = I00[w + 1] & I10[w + 1] & I01[w + 1] & I11[w + 1];
        uint64_t mixed = (o | (o >> 1) | (on << 63)) & ~(a & ((a >> 1) | (an << 63))) & validX[w];
        while (mixed) {
          const int bit = __builtin_ctzll(mixed);
          mixed &= mixed - 1;
          const int x = (w << 6) + bit;
          const uint32_t c = TwoBits(I00, x) | (TwoBits(I10, x) << 2) | (TwoBits(I01, x) << 4) |
                             (TwoBits(I11, x) << 6);
          const CaseList& list = cases[c];
          if (triCount + 15 > s.triangles.size()) Grow(s.triangles, std::max<size_t>(1024, triCount + 15));
          const uint32_t* base = rowIds + static_cast<size_t>(x) * 3;
          uint32_t* out = s.triangles.data() + triCount;
          if (!missing) {
            const int32_t* co = table.data() + c * 15;
            for (int k = 0; k < list.count; k += 3) {
              out[k] = base[co[k]];
              out[k + 1] = base[co[k + 1]];
              out[k + 2] = base[co[k + 2]];
            }
            triCount += list.count;
          } else {
            // A triangle naming an edge without a vertex is dropped whole.
            for (int k = 0; k + 2 < list.count; k += 3) {
              const uint32_t v0 = base[off[list.edge[k]]], v1 = base[off[list.edge[k + 1]]],
                             v2 = base[off[list.edge[k + 2]]];
              if (v0 == kNoVertex || v1 == kNoVertex || v2 == kNoVertex) continue;
              out[0] = v0;
              out[1] = v1;
              out[2] = v2;
              out += 3;
              triCount += 3;
            }
          }
        }
      }
    }
  }

  // Raw gradient (central differences in grid steps) at an interior point, zero on the outer layer.
  void RawGradient(int x, int y, int z, size_t row, float& gx, float& gy, float& gz) const {
    if (x < 1 || y < 1 || z < 1 || x + 2 > nx || y + 2 > ny || z + 2 > nz) {
      gx = gy = gz = 0.f;
      return;
    }
    const float* P = in.powerRows[row];
    gx = P[x + 1] - P[x - 1];
    gy = in.powerRows[row + 1][x] - in.powerRows[row - 1][x];
    gz = in.powerRows[row + ny][x] - in.powerRows[row - ny][x];
  }

  // The records of every point of layer z at the end of an edge whose ends lie on different sides
  // (all the crossing edges, and some more), from the source.
  void FindPointRecords(int z) {
    if (z >= nz || recordLayer[z & 1] == z) return;
    recordLayer[z & 1] = z;
    uint64_t* wanted = s.wanted.data();
    const uint64_t lastWord = nx % 64 ? (uint64_t{1} << (nx % 64)) - 1 : ~uint64_t{0};
    for (int y = 0; y < ny; ++y) {
      const uint64_t* I = Bits(y, z);
      const uint64_t* near[4] = {y > 0 ? Bits(y - 1, z) : nullptr, y + 1 < ny ? Bits(y + 1, z) : nullptr,
                                 z > 0 ? Bits(y, z - 1) : nullptr, z + 1 < nz ? Bits(y, z + 1) : nullptr};
      uint64_t carry = 0;  // the top bit of the previous word's +X differences
      for (int w = 0; w < nw; ++w) {
        const uint64_t plusX = (I[w] ^ ((I[w] >> 1) | (I[w + 1] << 63))) & validX[w];
        uint64_t bits = plusX | (plusX << 1) | carry;
        carry = plusX >> 63;
        for (const uint64_t* n : near) {
          if (n) bits |= I[w] ^ n[w];
        }
        wanted[static_cast<size_t>(y) * W + w] = w + 1 == nw ? bits & lastWord : bits;
      }
    }
    PointRecords out;
    if (in.withColor && !in.colorRows[0]) out.colors = s.pointColor[z & 1].data();
    if (in.withSkin) out.bones = s.pointBone[z & 1].data();
    in.source->FindPointRecords(z, wanted, W, out);
  }

  // Vertices in batches: the inputs of a batch are gathered into one array per quantity, then a
  // plain loop over those arrays computes every attribute.
  static constexpr int kBatch = kVertexBatch;
  using Batch = VertexBatch;

  void Gather(Batch& B, size_t first, int n, bool withColor) const {
    for (int i = 0; i < n; ++i) {
      const SurfaceScratch::PendingVertex& e = s.pending[first + i];
      const int x1 = e.x + (e.axis == 0), y1 = e.y + (e.axis == 1), z1 = e.z + (e.axis == 2);
      const size_t ra = e.y + static_cast<size_t>(ny) * e.z, rb = y1 + static_cast<size_t>(ny) * z1;
      B.pa[i] = in.powerRows[ra][e.x];
      B.pb[i] = in.powerRows[rb][x1];
      if (in.coord[0]) {
        B.ax[i] = in.coord[0][e.x];
        B.ay[i] = in.coord[1][e.y];
        B.az[i] = in.coord[2][e.z];
        B.bx[i] = in.coord[0][x1];
        B.by[i] = in.coord[1][y1];
        B.bz[i] = in.coord[2][z1];
      } else {
        const size_t a = e.x + static_cast<size_t>(nx) * ra, b = x1 + static_cast<size_t>(nx) * rb;
        const Vec3& pa = in.positions[a];
        const Vec3& pb = in.positions[b];
        B.ax[i] = pa.x, B.ay[i] = pa.y, B.az[i] = pa.z;
        B.bx[i] = pb.x, B.by[i] = pb.y, B.bz[i] = pb.z;
      }
      RawGradient(e.x, e.y, e.z, ra, B.gax[i], B.gay[i], B.gaz[i]);
      RawGradient(x1, y1, z1, rb, B.gbx[i], B.gby[i], B.gbz[i]);
      if (withColor && in.colorRows[0]) {
        for (int c = 0; c < 4; ++c) {
          B.ca[c][i] = in.colorRows[c][ra][e.x];
          B.cb[c][i] = in.colorRows[c][rb][x1];
        }
      } else if (withColor) {
        const Vec4& ca = s.pointColor[e.z & 1][e.x + static_cast<size_t>(nx) * e.y];
        const Vec4& cb = s.pointColor[z1 & 1][x1 + static_cast<size_t>(nx) * y1];
        for (int c = 0; c < 4; ++c) {
          B.ca[c][i] = ca[c];
          B.cb[c][i] = cb[c];
        }
      }
    }
  }

  void Compute(Batch& B, int n, bool withColor) const {
    int i = wide ? wide(B, wideParams, 0, n) : 0;
    if (kFourWideVertexBatch) i = kFourWideVertexBatch(B, wideParams, i, n);
    for (; i < n; ++i) {
      const float t = (T - B.pa[i]) / (B.pb[i] - B.pa[i]);
      const float ta = 1.f - t;
      B.t[i] = t;
      const Vec3 pos = t * Vec3(B.bx[i], B.by[i], B.bz[i]) + ta * Vec3(B.ax[i], B.ay[i], B.az[i]);
      B.px[i] = pos.x, B.py[i] = pos.y, B.pz[i] = pos.z;
      const Vec3 w = pos + in.uvOffset;
      B.u[i] = Dot(w, in.uDir);
      B.v[i] = Dot(w, in.vDir);
      const Vec3 nrm = NormalizeNormal(t * NormalizeGradient(Vec3(B.gbx[i], B.gby[i], B.gbz[i])) +
                                       ta * NormalizeGradient(Vec3(B.gax[i], B.gay[i], B.gaz[i])));
      const Vec3 out = in.bReverse ? nrm : -nrm;
      B.nx[i] = out.x, B.ny[i] = out.y, B.nz[i] = out.z;
      if (withColor) {
        const Vec4 wc = t * Vec4(B.cb[0][i], B.cb[1][i], B.cb[2][i], B.cb[3][i]) +
                        ta * Vec4(B.ca[0][i], B.ca[1][i], B.ca[2][i], B.ca[3][i]);
        const engine::Color col = AverageColor(wc);
        B.col[0][i] = col.r, B.col[1][i] = col.g, B.col[2][i] = col.b;
      }
    }
  }

  // Attributes of the layer's noted vertices, written after the vertices made so far.
  void MakeVertices(int z) {
    const size_t n0 = vertexCount, V = vertexCount + pendingCount;
    if (pendingCount == 0) return;
    const bool withColor = in.withColor;
    const bool withSkin = in.withSkin;
    const bool recordColor = withColor && !in.colorRows[0];
    if (recordColor || withSkin) {
      FindPointRecords(z);
      FindPointRecords(z + 1);
    }
    Grow(s.positions, V);
    Grow(s.uv, V);
    Grow(s.normals, V);
    if (withColor) Grow(s.colors, V);
    if (withSkin) Grow(s.boneWeights, V);
    Batch B;
    for (size_t first = 0; first < pendingCount; first += kBatch) {
      const int n = static_cast<int>(std::min<size_t>(kBatch, pendingCount - first));
      Gather(B, first, n, withColor);
      Compute(B, n, withColor);
      Vec3* pos = s.positions.data() + n0 + first;
      Vec2* uv = s.uv.data() + n0 + first;
      Vec3* nrm = s.normals.data() + n0 + first;
      for (int i = 0; i < n; ++i) {
        pos[i] = Vec3(B.px[i], B.py[i], B.pz[i]);
        uv[i] = Vec2(B.u[i], B.v[i]);
        nrm[i] = Vec3(B.nx[i], B.ny[i], B.nz[i]);
      }
      if (withColor) {
        engine::Color* col = s.colors.data() + n0 + first;
        for (int i = 0; i < n; ++i) col[i] = engine::Color{B.col[0][i], B.col[1][i], B.col[2][i], 1.f};
      }
      if (withSkin) {
        for (int i = 0; i < n; ++i) {
          const SurfaceScratch::PendingVertex& e = s.pending[first + i];
          const int x1 = e.x + (e.axis == 0), y1 = e.y + (e.axis == 1), z1 = e.z + (e.axis == 2);
          s.boneWeights[n0 + first + i] =
              MergeBoneWeights(s.pointBone[e.z & 1][e.x + static_cast<size_t>(nx) * e.y],
                               s.pointBone[z1 & 1][x1 + static_cast<size_t>(nx) * y1], B.t[i]);
        }
      }
    }
    vertexCount = V;
  }

  void ProcessLayer(int z) {
    EnumerateLayer(z);
    MakeVertices(z);
    if (z > 0) TrianglesOfLayer(z - 1);
  }

  // The stream: layer z is made and thresholded once the vertices of layer z - 3 are done, so a
  // layer's vertices read the power of the layers from one below to two above it while they are
  // still at hand.
  void Run() {
    for (int z = 0; z < nz; ++z) {
      if (in.source) in.source->ProduceLayer(z);
      ThresholdLayer(z);
      if (z >= 2) ProcessLayer(z - 2);
    }
    for (int z = std::max(0, nz - 2); z < nz; ++z) ProcessLayer(z);
  }
};

// The first n entries of the scratch list `from` become the mesh list `out`. When the mesh list
// already holds room for n entries the two buffers trade places instead of being copied: the
// scratch keeps a buffer as large as the one it gave away, so the next build of a similar size
// allocates nothing either.
template <class T>
void TakePrefix(std::vector<T>& out, std::vector<T>& from, size_t n) {
  if (out.capacity() >= n && from.size() >= n) {
    out.swap(from);
    out.resize(n);
  } else {
    out.assign(from.begin(), from.begin() + n);
  }
}

}  // namespace

size_t SurfaceScratch::Bytes() const {
  size_t b = inside.capacity() * sizeof(uint64_t) + sharedInside.capacity() * sizeof(uint64_t) +
             edgeVertex.capacity() * sizeof(uint32_t) + pending.capacity() * sizeof(PendingVertex) +
             positions.capacity() * sizeof(Vec3) + normals.capacity() * sizeof(Vec3) + uv.capacity() * sizeof(Vec2) +
             colors.capacity() * sizeof(engine::Color) + boneWeights.capacity() * sizeof(engine::BoneWeight) +
             triangles.capacity() * sizeof(uint32_t);
  for (const auto& t : caseOff) b += t.capacity() * sizeof(int32_t);
  for (int m = 0; m < 2; ++m) b += pointColor[m].capacity() * sizeof(Vec4) + pointBone[m].capacity() * sizeof(PointBoneWeight);
  return b + wanted.capacity() * sizeof(uint64_t);
}

void SurfaceScratch::Release() { *this = SurfaceScratch(); }

void ExtractSurface(const SurfaceInput& in, SurfaceScratch& s, engine::Mesh& mesh) {
  Extractor ex(in, s);
  ex.Run();
  const size_t V = ex.vertexCount;
  // Three vertices or fewer make no triangles.
  if (V <= 3) ex.triCount = 0;
  TakePrefix(mesh.vertices, s.positions, V);
  TakePrefix(mesh.uv, s.uv, V);
  if (in.withColor) {
    TakePrefix(mesh.colors, s.colors, V);
  } else {
    mesh.colors.clear();
  }
  TakePrefix(mesh.normals, s.normals, V);
  if (in.bReverse) {
    mesh.triangles.assign(std::make_reverse_iterator(s.triangles.begin() + ex.triCount),
                          std::make_reverse_iterator(s.triangles.begin()));
  } else {
    TakePrefix(mesh.triangles, s.triangles, ex.triCount);
  }
  if (in.withSkin) {
    TakePrefix(mesh.boneWeights, s.boneWeights, V);
  } else {
    mesh.boneWeights.clear();
  }
  mesh.MarkChanged();
  s.lastNeed = V * (sizeof(Vec3) * 2 + sizeof(Vec2) + sizeof(engine::Color) + sizeof(engine::BoneWeight)) +
               ex.triCount * sizeof(uint32_t) + ex.layerSize * (2 * sizeof(uint32_t) + sizeof(SurfaceScratch::PendingVertex)) +
               5 * static_cast<size_t>(in.ny) * ex.W * sizeof(uint64_t) +
               2 * static_cast<size_t>(in.nx) * in.ny * (sizeof(Vec4) + sizeof(PointBoneWeight));
}

void WriteEmptyMesh(engine::Mesh& mesh) {
  mesh.vertices.clear();
  mesh.uv.clear();
  mesh.colors.clear();
  mesh.normals.clear();
  mesh.triangles.clear();
  mesh.boneWeights.clear();
  mesh.MarkChanged();
}

}  // namespace metaball_detail
