// Surface extraction shared by both mesh builders, from the threshold pass on.
#include "metaball/metaball_surface.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <limits>

#include "metaball/metaball_builder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace metaball_detail {

// Turns a field sampled on a point grid into a triangle mesh in one sweep over the point layers.
// ExtractSurface first reduces each row to inside bits, adjusting values near the threshold in
// place. For each layer z it then numbers the edges that cross the surface and, from z = 1 on,
// joins them into triangles for the cubes between z - 1 and z, so two layers of edge ids suffice.
// Vertex attributes come last, from the pending list whose order is the vertex numbering.
// ComputeGrid sizes a grid around a box, and MergeBoneWeights blends the skin weights of an edge's
// two ends.
bool ComputeGrid(const Vec3& center, const Vec3& extent, float cellSize, GridSize& out) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(cellSize > 0.f) || !std::isfinite(cellSize)) return false;
  int64_t points = 1;
  for (int a = 0; a < 3; ++a) {
    const float cells = std::ceil(extent[a] / cellSize);
    if (!std::isfinite(cells) || !std::isfinite(center[a]) || cells < 0.f || cells > 1.0e6f) return false;
    // The extra cell leaves a margin around the box. An extent of 1 with cells of 0.4 gives
    // ceil(2.5) = 3, so half is 4, res is 8 and the actual half extent becomes 1.6.
    out.half[a] = static_cast<int>(cells) + 1;
    out.res[a] = 2 * out.half[a];
    // The cap of 1.0e6 cells keeps res at or below 2000002 per axis, so the product of three,
    // about 8.0e18, still fits in int64_t.
    points *= out.res[a];
  }
  // Three vertex slots per point must stay addressable with 32-bit indices.
  if (points > std::numeric_limits<int32_t>::max() / 3) return false;
  // A refused grid may already have had half and res written, so `out` is meaningful only after a
  // true result.
  out.cell = cellSize;
  for (int a = 0; a < 3; ++a) {
    out.actualExtent[a] = static_cast<float>(out.half[a]) * cellSize;
    out.origin[a] = center[a] - static_cast<float>(out.half[a]) * cellSize;
  }
  return true;
}

// Keeps the two strongest of the merged bones and rescales them to sum to 1. With a = {1: 0.6, 2:
// 0.4}, b = {2: 0.5, 3: 0.5} and t = 0.5, the candidates are 1: 0.3, 2: 0.45 and 3: 0.25. Bone 3
// is dropped, leaving bone 2 with 0.45 / 0.75 = 0.6 and bone 1 with 0.4.
engine::BoneWeight MergeBoneWeights(const PointBoneWeight& a, const PointBoneWeight& b, float t) {
  // Up to four candidates; the same ball at both ends is summed.
  int32_t bone[4];
  float weight[4];
  int n = 0;
  auto add = [&](int32_t idx, float w) {
    // Admitting only positive weights also keeps the final division by w0 + w1 away from zero.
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
  // Stays -1 when a single bone remains; the second slot of the result then keeps its default
  // values.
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

// Marks a crossing edge that was given no vertex. Edges that do not cross are not marked and may
// hold an id from an earlier layer, so the triangle pass depends on the case lists naming just
// crossing edges.
constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

// The case table in the form the triangle pass reads: per case number, the number of entries
// and the edge numbers of its triangles.
struct CaseList {
  uint8_t count = 0;
  uint8_t edge[15] = {};
};

// Built on the first call, after making sure the builder's patterns exist, and kept from then on;
// later changes to the patterns are not picked up.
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
// for every inside point x of the row.
void ThresholdRow(float* p, int nx, float T, uint64_t* bits) {
  const float raised = T + kThresholdLift;
  int x = 0;
#if defined(__SSE2__)
  const __m128 tv = _mm_set1_ps(T), lift = _mm_set1_ps(kThresholdLift), rv = _mm_set1_ps(raised);
  for (; x + 4 <= nx; x += 4) {
    __m128 v = _mm_loadu_ps(p + x);
    const __m128 in = _mm_cmple_ps(tv, v);
    const __m128 near = _mm_and_ps(in, _mm_cmplt_ps(_mm_sub_ps(v, tv), lift));
    if (_mm_movemask_ps(near)) {
      v = _mm_or_ps(_mm_and_ps(near, rv), _mm_andnot_ps(near, v));
      _mm_storeu_ps(p + x, v);
    }
    // x is a multiple of 4 here, so the shift is at most 60 and the four bits never straddle two
    // words.
    bits[x >> 6] |= static_cast<uint64_t>(_mm_movemask_ps(in)) << (x & 63);
  }
#endif
  // Finishes the last points of the row, or the whole row without SSE2, and must apply the same
  // comparisons as the vector loop.
  for (; x < nx; ++x) {
    const bool inside = T <= p[x];
    if (inside && p[x] - T < kThresholdLift) p[x] = raised;
    bits[x >> 6] |= static_cast<uint64_t>(inside) << (x & 63);
  }
}

// Returns the bits of x and x + 1, x in the low bit. At x = 63 the pair is bit 63 of word 0 and
// bit 0 of word 1, which is why a row needs a readable word after its data.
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
  size_t triCount = 0;

  Extractor(const SurfaceInput& input, SurfaceScratch& scratch)
      : in(input), s(scratch), nx(input.nx), ny(input.ny), nz(input.nz), T(input.threshold) {
    nw = (nx + 63) / 64;
    // The spare word stays zero, so looking one word ahead is valid at the end of a row: nx = 100
    // gives nw = 2 and W = 3.
    W = nw + 1;
    layerSize = static_cast<size_t>(nx) * ny * 3;
    validX.assign(W, 0);
    // Point nx - 1 gets no bit. Without this mask an inside point there would seem to cross into
    // the zero padding.
    for (int x = 0; x + 1 < nx; ++x) validX[x >> 6] |= uint64_t{1} << (x & 63);
  }

  const float* Row(int y, int z) const { return in.powerRows[y + static_cast<size_t>(ny) * z]; }
  const uint64_t* Bits(int y, int z) const { return s.inside.data() + (y + static_cast<size_t>(ny) * z) * W; }

  void Threshold() {
    const size_t rows = static_cast<size_t>(ny) * nz;
    if (s.inside.size() < rows * W) s.inside.resize(rows * W);
    // The scratch may still hold bits of an earlier surface, and ThresholdRow only sets bits.
    std::fill(s.inside.begin(), s.inside.begin() + rows * W, 0);
    const uint64_t* shared = nullptr;
    for (size_t r = 0; r < rows; ++r) {
      uint64_t* bits = s.inside.data() + r * W;
      float* row = in.powerRows[r];
      // Several entries may point at the same row buffer. It is thresholded once and its bits are
      // copied for the other entries.
      if (row == in.sharedRow) {
        if (shared) {
          std::copy(shared, shared + W, bits);
          continue;
        }
        shared = bits;
      }
      ThresholdRow(row, nx, T, bits);
    }
  }

  // Numbers the crossing edges of point layer z in order and notes them for the vertex pass.
  void EnumerateLayer(int z) {
    // The two halves of edgeVertex alternate by the parity of z, so numbering layer z + 1
    // overwrites layer z - 1, whose triangles must be finished by then.
    uint32_t* ids = s.edgeVertex.data() + (z & 1) * layerSize;
    for (int y = 0; y < ny; ++y) {
      const uint64_t* I = Bits(y, z);
      const uint64_t* Iy = y + 1 < ny ? Bits(y + 1, z) : nullptr;
      const uint64_t* Iz = z + 1 < nz ? Bits(y, z + 1) : nullptr;
      const float* P = Row(y, z);
      const float* Py = Iy ? Row(y + 1, z) : nullptr;
      const float* Pz = Iz ? Row(y, z + 1) : nullptr;
      const uint32_t rowBase = static_cast<uint32_t>(nx) * (y + static_cast<uint32_t>(ny) * z);
      uint32_t* rowIds = ids + static_cast<size_t>(y) * nx * 3;
      for (int w = 0; w < nw; ++w) {
        const uint64_t cur = I[w];
        // Bit x is set where x and x + 1 differ, with the next word supplying the neighbour of bit
        // 63. For inside bits 0110, the shifted word is 0011 and the XOR 0101: the edges 0-1 and
        // 2-3 cross.
        const uint64_t dx = (cur ^ ((cur >> 1) | (I[w + 1] << 63))) & validX[w];
        const uint64_t dy = Iy ? cur ^ Iy[w] : 0;
        const uint64_t dz = Iz ? cur ^ Iz[w] : 0;
        uint64_t any = dx | dy | dz;
        while (any) {
          const int bit = __builtin_ctzll(any);
          // Clears the lowest set bit, so points are visited in ascending x and the vertex
          // numbering is deterministic.
          any &= any - 1;
          const int x = (w << 6) + bit;
          const float pa = P[x];
          const uint64_t m = uint64_t{1} << bit;
          if (dx & m) Emit(rowIds, x, 0, pa, P[x + 1], rowBase, y, z);
          if (dy & m) Emit(rowIds, x, 1, pa, Py[x], rowBase, y, z);
          if (dz & m) Emit(rowIds, x, 2, pa, Pz[x], rowBase, y, z);
        }
      }
    }
  }

  void Emit(uint32_t* rowIds, int x, int axis, float pa, float pb, uint32_t rowBase, int y, int z) {
    uint32_t id = kNoVertex;
    // An edge can differ in its bits and still fail here, for example when the outside value is
    // NaN, or when the vertex limit is reached. The slot is written either way so that no old id
    // remains in it.
    if ((pa - T) * (pb - T) < 0.f && s.pending.size() < static_cast<size_t>(kVertexLimit)) {
      id = static_cast<uint32_t>(s.pending.size());
      const uint32_t a = rowBase + static_cast<uint32_t>(x);
      const uint32_t step = axis == 0 ? 1u : axis == 1 ? static_cast<uint32_t>(nx) : static_cast<uint32_t>(nx) * ny;
      s.pending.push_back({a, a + step, x, y, z, axis});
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
    // Offset from the cube's lowest corner to the id slot of each edge: A is the axis the edge
    // runs along, while B and j place it on the other two axes. Edge 6 has A = 1, B = 0, j = 1, so
    // it is the Y edge of point x + 1, at offset 3 + 1 = 4. For odd z, L1 lies before L0 and the
    // layer step is negative.
    ptrdiff_t off[12];
    for (int e = 0; e < 12; ++e) {
      const int A = e >> 2, B = e & 1, j = (e >> 1) & 1;
      const int dx = A == 0 ? 0 : A == 1 ? j : B;
      const int dy = A == 0 ? B : A == 1 ? 0 : j;
      const int dz = A == 0 ? j : A == 1 ? B : 0;
      off[e] = (dz ? L1 - L0 : 0) + (static_cast<ptrdiff_t>(dy) * nx + dx) * 3 + A;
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
        // Selects cubes with at least one inside corner but not all eight, by combining the four
        // rows at x and x + 1; the others have no surface.
        uint64_t mixed = (o | (o >> 1) | (on << 63)) & ~(a & ((a >> 1) | (an << 63))) & validX[w];
        while (mixed) {
          const int bit = __builtin_ctzll(mixed);
          mixed &= mixed - 1;
          const int x = (w << 6) + bit;
          // Two bits per row, in the order (y, z), (y + 1, z), (y, z + 1), (y + 1, z + 1). If only
          // the corner (x + 1, y, z + 1) is inside, the case is 2 << 4 = 32.
          const uint32_t c = TwoBits(I00, x) | (TwoBits(I10, x) << 2) | (TwoBits(I01, x) << 4) |
                             (TwoBits(I11, x) << 6);
          const CaseList& list = cases[c];
          // Makes room for the largest case before `out` is taken, since resizing may move the
          // buffer.
          if (triCount + 15 > s.triangles.size()) s.triangles.resize(std::max<size_t>(1024, s.triangles.size() * 2));
          const uint32_t* base = rowIds + static_cast<size_t>(x) * 3;
          uint32_t* out = s.triangles.data() + triCount;
          if (!missing) {
            for (int k = 0; k < list.count; ++k) out[k] = base[off[list.edge[k]]];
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

  Vec3 Position(uint32_t i, int x, int y, int z) const {
    if (in.grid) return in.grid->Position(x, y, z);
    return in.positions[i];
  }

  float PowerAt(int x, int y, int z) const { return Row(y, z)[x]; }

  // Central differences of the power, unscaled by the cell size. Border points lack a neighbour on
  // some side and yield zero; very short gradients stay unnormalized rather than being divided by
  // a tiny length.
  Vec3 Gradient(int x, int y, int z) const {
    if (x < 1 || y < 1 || z < 1 || x + 2 > nx || y + 2 > ny || z + 2 > nz) return Vec3(0.f);
    const float* P = Row(y, z);
    Vec3 g(P[x + 1] - P[x - 1], PowerAt(x, y + 1, z) - PowerAt(x, y - 1, z),
           PowerAt(x, y, z + 1) - PowerAt(x, y, z - 1));
    const float len2 = Dot(g, g);
    if (len2 > kGradientNormalizeMin) {
      const float len = std::sqrt(len2);
      g = Vec3(g.x / len, g.y / len, g.z / len);
    }
    return g;
  }

  void Vertices(engine::Mesh& mesh) {
    const size_t V = s.pending.size();
    mesh.vertices.resize(V);
    mesh.uv.resize(V);
    mesh.normals.resize(V);
    const bool withColor = in.colorRows[0] != nullptr;
    const bool withSkin = in.boneRows != nullptr;
    if (withColor) mesh.colors.resize(V);
    if (withSkin) mesh.boneWeights.resize(V);
    for (size_t v = 0; v < V; ++v) {
      const SurfaceScratch::PendingVertex& e = s.pending[v];
      const int bx = e.x + (e.axis == 0), by = e.y + (e.axis == 1), bz = e.z + (e.axis == 2);
      const size_t ra = e.y + static_cast<size_t>(ny) * e.z, rb = by + static_cast<size_t>(ny) * bz;
      const float pa = in.powerRows[ra][e.x], pb = in.powerRows[rb][bx];
      // Position of the threshold between the ends: pa = 0.1, pb = 0.3 and T = 0.15 give t = 0.25,
      // a quarter of the way from a to b. Emit's sign test guarantees that pb differs from pa.
      const float t = (T - pa) / (pb - pa);
      const float ta = 1.f - t;
      const Vec3 posA = Position(e.a, e.x, e.y, e.z);
      const Vec3 posB = Position(e.b, bx, by, bz);
      const Vec3 position = t * posB + ta * posA;
      mesh.vertices[v] = position;
      const Vec3 withOffset = position + in.uvOffset;
      mesh.uv[v] = Vec2(Dot(withOffset, in.uDir), Dot(withOffset, in.vDir));
      const Vec3 nrm = NormalizeNormal(t * Gradient(bx, by, bz) + ta * Gradient(e.x, e.y, e.z));
      // The gradient points towards rising power, into the inside, so it is negated unless the
      // surface is reversed.
      mesh.normals[v] = in.bReverse ? nrm : -nrm;
      if (withColor) {
        Vec4 ca, cb;
        for (int c = 0; c < 4; ++c) {
          ca[c] = in.colorRows[c][ra][e.x];
          cb[c] = in.colorRows[c][rb][bx];
        }
        mesh.colors[v] = AverageColor(t * cb + ta * ca);
      }
      if (withSkin) mesh.boneWeights[v] = MergeBoneWeights(in.boneRows[ra][e.x], in.boneRows[rb][bx], t);
    }
  }
};

}  // namespace

void ExtractSurface(const SurfaceInput& in, SurfaceScratch& s, engine::Mesh& mesh) {
  Extractor ex(in, s);
  s.pending.clear();
  if (s.edgeVertex.size() < 2 * ex.layerSize) s.edgeVertex.resize(2 * ex.layerSize);
  ex.Threshold();
  for (int z = 0; z < in.nz; ++z) {
    ex.EnumerateLayer(z);
    // These cubes need the ids of both layers, including the X and Y edges of layer z that were
    // just numbered.
    if (z > 0) ex.TrianglesOfLayer(z - 1);
  }
  // Three vertices or fewer make no triangles.
  if (s.pending.size() <= 3) ex.triCount = 0;
  ex.Vertices(mesh);
  // The mesh may be reused, so attributes that this build does not produce must not survive from
  // the last one.
  if (in.colorRows[0] == nullptr) mesh.colors.clear();
  if (in.boneRows == nullptr) mesh.boneWeights.clear();
  if (in.bReverse) {
    // Reversing the whole index list flips the winding of each triangle as well as their order: 0
    // 1 2 3 4 5 becomes 5 4 3 2 1 0.
    mesh.triangles.assign(std::make_reverse_iterator(s.triangles.begin() + ex.triCount),
                          std::make_reverse_iterator(s.triangles.begin()));
  } else {
    mesh.triangles.assign(s.triangles.begin(), s.triangles.begin() + ex.triCount);
  }
  mesh.MarkChanged();
}

// Leaves bindposes alone, so bind poses stored before a build are still there after this call.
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
