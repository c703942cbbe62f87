// Surface extraction shared by both mesh builders, from the threshold pass on.
#include "metaball/core/metaball_surface.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <limits>

#include "metaball/core/metaball_bone_merge.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_power_kernel.h"
#include "metaball/core/metaball_threshold.h"
#include "metaball/core/metaball_triangles.h"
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
  auto better = [&](int i, int j) { return weight[i] > weight[j] || (weight[i] == weight[j] && bone[i] < bone[j]); };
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

// The four-wide threshold pass (see metaball_threshold.h).
void ThresholdRow(float* p, int nx, float T, float lift, uint64_t* bits, float* before) {
  const float raised = T + lift;
#if defined(__SSE2__)
  const __m128 tv = _mm_set1_ps(T), liftv = _mm_set1_ps(lift), rv = _mm_set1_ps(raised);
#endif
  for (int w0 = 0; w0 < nx; w0 += 64) {
    const int end = std::min(nx, w0 + 64);
    uint64_t word = 0;
    int x = w0;
#if defined(__SSE2__)
    for (; x + 4 <= end; x += 4) {
      __m128 v = _mm_loadu_ps(p + x);
      if (before) _mm_storeu_ps(before + x, v);
      const __m128 in = _mm_cmple_ps(tv, v);
      const __m128 near = _mm_and_ps(in, _mm_cmplt_ps(_mm_sub_ps(v, tv), liftv));
      if (_mm_movemask_ps(near)) {
        v = _mm_or_ps(_mm_and_ps(near, rv), _mm_andnot_ps(near, v));
        _mm_storeu_ps(p + x, v);
      }
      word |= static_cast<uint64_t>(_mm_movemask_ps(in)) << (x - w0);
    }
#endif
    for (; x < end; ++x) {
      if (before) before[x] = p[x];
      const bool inside = T <= p[x];
      if (inside && p[x] - T < lift) p[x] = raised;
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
  // The vertices found but not yet computed, and the bone records of each one's two edge ends
  // (skinned builds).
  static constexpr int kBatch = kVertexBatch;
  VertexBatch batch;
  const PointBoneWeight* batchEnds[2][kBatch];
  PointBoneWeight batchBones[2][kBatch];  // the ends' records, where they come from bone rows
  int batchCount = 0;
  int batchRoom = kBatch;         // vertices the batch may take before the vertex limit: kBatch until near it
  int recordLayer[2] = {-1, -1};  // point layer whose records each parity's lists hold
  // The eight-wide attribute pass where the processor runs the eight-wide power kernel.
  VertexBatchComputer wide = nullptr;
  // The sixteen-wide pass that also writes the mesh lists, where the sixteen-wide kernel runs.
  VertexBatchWriter writer = nullptr;
  ThresholdRowPass threshold = ThresholdRow;     // as wide as the wide attribute pass
  WindowTrianglePass windowTriangles = nullptr;  // where the sixteen-wide kernel runs
  static constexpr size_t kSlotSlack = 8;
  VertexBatchParams wideParams;  // for the eight- and four-wide passes

  Extractor(const SurfaceInput& input, SurfaceScratch& scratch)
      : in(input), s(scratch), nx(input.nx), ny(input.ny), nz(input.nz), T(input.threshold) {
    nw = (nx + 63) / 64;
    W = nw + 1;
    layerSize = static_cast<size_t>(nx) * ny * 3;
    validX.assign(W, 0);
    for (int x = 0; x + 1 < nx; ++x) validX[x >> 6] |= uint64_t{1} << (x & 63);
    Grow(s.inside, static_cast<size_t>(4) * ny * W);
    // Eight more slots, which the sixteen-wide triangle pass may read past either layer.
    Grow(s.edgeVertex, 2 * layerSize + kSlotSlack);
    const size_t layerPoints = static_cast<size_t>(nx) * ny;
    const bool recordColor = in.withColor && !in.colorRows[0];
    const bool recordBones = in.withSkin && !in.boneRows[0];
    if (recordColor || recordBones) Grow(s.wanted, static_cast<size_t>(ny) * W);
    for (int m = 0; m < 2; ++m) {
      if (recordColor) Grow(s.pointColor[m], layerPoints);
      if (recordBones) Grow(s.pointBone[m], layerPoints);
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
    if (kEightWideVertexBatch && EightWidePassesActive()) {
      wide =
          kSixteenWideVertexBatch && ActivePowerKernel().width >= 16 ? kSixteenWideVertexBatch : kEightWideVertexBatch;
      if (kEightWideThresholdRow) threshold = kEightWideThresholdRow;
      if (kSixteenWideThresholdRow && ActivePowerKernel().width >= 16) threshold = kSixteenWideThresholdRow;
      if (kSixteenWideVertexWriter && ActivePowerKernel().width >= 16) writer = kSixteenWideVertexWriter;
      if (ActivePowerKernel().width >= 16) windowTriangles = kSixteenWideCubeTriangles;
    }
  }

  template <class U>
  static void Grow(std::vector<U>& v, size_t n) {
    if (v.size() < n) v.resize(std::max(n, v.size() + v.size() / 2));
  }

  const float* Row(int y, int z) const { return in.powerRows[y + static_cast<size_t>(ny) * z]; }
  // Inside bits of row y of point layer z, from the ring of four layers.
  uint64_t* Bits(int y, int z) const { return LayerBits(z) + static_cast<size_t>(y) * W; }
  uint64_t* LayerBits(int z) const { return s.inside.data() + static_cast<size_t>(z & 3) * ny * W; }

  void ThresholdLayer(int z) {
    for (int y = 0; y < ny; ++y) {
      uint64_t* bits = Bits(y, z);
      float* row = in.powerRows[y + static_cast<size_t>(ny) * z];
      bits[nw] = 0;
      if (row == in.sharedRow) {
        if (!sharedDone) {
          s.sharedInside.assign(W, 0);
          threshold(row, nx, T, kThresholdLift, s.sharedInside.data(), nullptr);
          sharedDone = true;
        }
        std::copy(s.sharedInside.begin(), s.sharedInside.begin() + W, bits);
        continue;
      }
      float* before = in.powerBeforeRows ? in.powerBeforeRows[y + static_cast<size_t>(ny) * z] : nullptr;
      threshold(row, nx, T, kThresholdLift, bits, before);
    }
  }

  // Where a build's vertex colours come from; fixed for a whole extraction, so the vertex pass is
  // made once per kind and takes no branch on it per vertex.
  enum class ColorFrom { kNone, kRows, kRecords };

  // One row of grid points as the vertex pass reads the ends of crossing edges in it: the row's
  // power, the rows around it for the gradient (only where the row lies inside the grid's outer
  // layer; on that layer the gradient is zero), where its colours and bone records are, and its
  // stored positions on a grid without regular coordinates.
  struct EndRow {
    const float* power;
    const float *ym, *yp, *zm, *zp;
    unsigned gradientSpan;         // points 1 .. gradientSpan have a gradient (none on the outer layer)
    float py, pz;                  // the row's y and z coordinates, on a regular grid
    const Vec3* positions;         // the row's points, on a grid of stored positions
    const float* color[4];         // the colour rows, with colour rows
    const Vec4* records;           // the row's point colours, with colours from point records
    const PointBoneWeight* bones;  // the row's bone records, with skin from point records
    const float* boneRow[4];       // the row's bone rows, with skin from bone rows
  };

  // A point layer's row tables, as the end rows of its rows read them.
  struct EndLayer {
    float* const* power;  // row y's power at power[y]
    const float* const* color[4];
    const float* const* bone[4];
    float pz;
    bool inner;    // the layer lies inside the grid's outer layers in z
    size_t first;  // index of the layer's first row
    int parity;    // which of the two record lists holds the layer's records
  };

  EndLayer EndLayerAt(int z) const {
    EndLayer l;
    l.first = static_cast<size_t>(ny) * z;
    l.power = in.powerRows + l.first;
    for (int c = 0; c < 4; ++c) l.color[c] = in.colorRows[c] ? in.colorRows[c] + l.first : nullptr;
    for (int c = 0; c < 4; ++c) l.bone[c] = in.boneRows[c] ? in.boneRows[c] + l.first : nullptr;
    l.pz = in.coord[2] ? in.coord[2][z] : 0.f;
    l.inner = z >= 1 && z + 2 <= nz;
    l.parity = z & 1;
    return l;
  }

  template <bool kGrid, ColorFrom kColor, bool kSkin>
  EndRow EndRowAt(const EndLayer& l, int y) const {
    EndRow r;
    r.power = l.power[y];
    if (kGrid) {
      r.py = in.coord[1][y];
      r.pz = l.pz;
      r.positions = nullptr;
    } else {
      r.py = r.pz = 0.f;
      r.positions = in.positions + static_cast<size_t>(nx) * (l.first + y);
    }
    const bool inner = l.inner && static_cast<unsigned>(y - 1) < static_cast<unsigned>(ny - 2);
    r.gradientSpan = inner && nx > 2 ? static_cast<unsigned>(nx - 2) : 0u;
    if (inner) {
      r.ym = l.power[y - 1];
      r.yp = l.power[y + 1];
      r.zm = l.power[y - ny];
      r.zp = l.power[y + ny];
    } else {
      r.ym = r.yp = r.zm = r.zp = nullptr;
    }
    for (int c = 0; c < 4; ++c) r.color[c] = kColor == ColorFrom::kRows ? l.color[c][y] : nullptr;
    const size_t at = static_cast<size_t>(nx) * y;
    r.records = kColor == ColorFrom::kRecords ? s.pointColor[l.parity].data() + at : nullptr;
    r.bones = kSkin && !l.bone[0] ? s.pointBone[l.parity].data() + at : nullptr;
    for (int c = 0; c < 4; ++c) r.boneRow[c] = kSkin && l.bone[0] ? l.bone[c][y] : nullptr;
    return r;
  }

  // What a grid point gives a vertex at its end of an edge: its power, position, raw gradient
  // (central differences in grid steps) and colour.
  struct EndValues {
    float power, px, py, pz, gx, gy, gz, color[4];
  };

  template <bool kGrid, ColorFrom kColor>
  static EndValues EndAt(const EndRow& r, int x, const float* coordX) {
    EndValues e;
    e.power = r.power[x];
    if (kGrid) {
      e.px = coordX[x];
      e.py = r.py;
      e.pz = r.pz;
    } else {
      const Vec3& p = r.positions[x];
      e.px = p.x, e.py = p.y, e.pz = p.z;
    }
    if (static_cast<unsigned>(x - 1) < r.gradientSpan) {
      e.gx = r.power[x + 1] - r.power[x - 1];
      e.gy = r.yp[x] - r.ym[x];
      e.gz = r.zp[x] - r.zm[x];
    } else {
      e.gx = e.gy = e.gz = 0.f;
    }
    if (kColor == ColorFrom::kRows) {
      for (int c = 0; c < 4; ++c) e.color[c] = r.color[c][x];
    } else if (kColor == ColorFrom::kRecords) {
      const Vec4& w = r.records[x];
      for (int c = 0; c < 4; ++c) e.color[c] = w[c];
    }
    return e;
  }

  // An edge end's values into slot i of the batch's arrays for that end.
  template <ColorFrom kColor>
  static void StoreEnd(const EndValues& e, int i, float* power, float* px, float* py, float* pz, float* gx, float* gy,
                       float* gz, float (*color)[kVertexBatch]) {
    power[i] = e.power;
    px[i] = e.px, py[i] = e.py, pz[i] = e.pz;
    gx[i] = e.gx, gy[i] = e.gy, gz[i] = e.gz;
    if (kColor != ColorFrom::kNone) {
      for (int c = 0; c < 4; ++c) color[c][i] = e.color[c];
    }
  }

  // Numbers the crossing edges of point layer z in order and gathers each one's vertex inputs into
  // the batch as it is found; a full batch is computed and written at once. The batch holds copies
  // of its inputs, so it carries over to the next layer; but not the addresses of bone records in
  // the point record lists, which the next layer's records replace (bone records read from bone
  // rows are copied into the batch).
  void EnumerateLayer(int z) {
    if ((in.withColor && !in.colorRows[0]) || (in.withSkin && !in.boneRows[0])) {
      FindPointRecords(z);
      FindPointRecords(z + 1);
    }
    const bool grid = in.coord[0] != nullptr;
    if (!in.withColor) {
      if (grid) {
        in.withSkin ? EnumerateRows<true, ColorFrom::kNone, true>(z) : EnumerateRows<true, ColorFrom::kNone, false>(z);
      } else {
        in.withSkin ? EnumerateRows<false, ColorFrom::kNone, true>(z)
                    : EnumerateRows<false, ColorFrom::kNone, false>(z);
      }
    } else if (in.colorRows[0]) {
      in.withSkin ? EnumerateRows<true, ColorFrom::kRows, true>(z) : EnumerateRows<true, ColorFrom::kRows, false>(z);
    } else {
      in.withSkin ? EnumerateRows<true, ColorFrom::kRecords, true>(z)
                  : EnumerateRows<true, ColorFrom::kRecords, false>(z);
    }
    if (in.withSkin && !in.boneRows[0]) Flush();
  }

  template <bool kGrid, ColorFrom kColor, bool kSkin>
  void EnumerateRows(int z) {
    uint32_t* ids = s.edgeVertex.data() + (z & 1) * layerSize;
    BatchFill f = FillState();
    const uint64_t* layer = LayerBits(z);
    const uint64_t* above = LayerBits(z + 1);
    const EndLayer here = EndLayerAt(z);
    const EndLayer next = z + 1 < nz ? EndLayerAt(z + 1) : here;
    for (int y = 0; y < ny; ++y) {
      const uint64_t* I = layer + static_cast<size_t>(y) * W;
      const uint64_t* Iy = y + 1 < ny ? I + W : nullptr;
      const uint64_t* Iz = z + 1 < nz ? above + static_cast<size_t>(y) * W : nullptr;
      uint32_t* rowIds = ids + static_cast<size_t>(y) * nx * 3;
      // Most rows have no crossing edge: a row's end rows are set up at its first crossing.
      bool ready = false;
      EndRow A, Y, Z;
      for (int w = 0; w < nw; ++w) {
        const uint64_t cur = I[w];
        const uint64_t dx = (cur ^ ((cur >> 1) | (I[w + 1] << 63))) & validX[w];
        const uint64_t dy = Iy ? cur ^ Iy[w] : 0;
        const uint64_t dz = Iz ? cur ^ Iz[w] : 0;
        uint64_t any = dx | dy | dz;
        if (!any) continue;
        if (!ready) {
          A = EndRowAt<kGrid, kColor, kSkin>(here, y);
          Y = Iy ? EndRowAt<kGrid, kColor, kSkin>(here, y + 1) : A;
          Z = Iz ? EndRowAt<kGrid, kColor, kSkin>(next, y) : A;
          ready = true;
        }
        while (any) {
          const int bit = __builtin_ctzll(any);
          any &= any - 1;
          const int x = (w << 6) + bit;
          const uint64_t m = uint64_t{1} << bit;
          // The point's own end is read once for all its edges.
          const EndValues a = EndAt<kGrid, kColor>(A, x, f.coordX);
          if (dx & m) Emit<kGrid, kColor, kSkin>(f, rowIds, x, 0, a, A, A, x + 1);
          if (dy & m) Emit<kGrid, kColor, kSkin>(f, rowIds, x, 1, a, A, Y, x);
          if (dz & m) Emit<kGrid, kColor, kSkin>(f, rowIds, x, 2, a, A, Z, x);
        }
      }
    }
    batchCount = f.count;
    missing = f.missing;
  }

  // What the vertex pass changes and reads on every edge, as values of its own: the uint32 vertex
  // ids and float batch entries it stores could otherwise be the extractor's own fields, which
  // would then be read back from memory after every store.
  struct BatchFill {
    int count, room;      // the batch's vertices, and how many it may take
    uint32_t firstId;     // the id of the batch's first vertex
    bool missing;         // some crossing edge got no vertex
    float T;              // the threshold
    const float* coordX;  // the grid's x coordinates, on a regular grid
  };

  BatchFill FillState() const {
    return BatchFill{batchCount, batchRoom, static_cast<uint32_t>(vertexCount), missing, T, in.coord[0]};
  }

  // The edge from point x of row a (whose values are `ea`) to point xb of row b: a vertex when its
  // ends lie on either side of the threshold and the vertex limit allows one more.
  template <bool kGrid, ColorFrom kColor, bool kSkin>
  void Emit(BatchFill& f, uint32_t* rowIds, int x, int axis, const EndValues& ea, const EndRow& a, const EndRow& b,
            int xb) {
    const float pa = ea.power, pb = b.power[xb];
    uint32_t id = kNoVertex;
    if ((pa - f.T) * (pb - f.T) < 0.f && f.count < f.room) {
      const int i = f.count++;
      id = f.firstId + static_cast<uint32_t>(i);
      StoreEnd<kColor>(ea, i, batch.pa, batch.ax, batch.ay, batch.az, batch.gax, batch.gay, batch.gaz, batch.ca);
      StoreEnd<kColor>(EndAt<kGrid, kColor>(b, xb, f.coordX), i, batch.pb, batch.bx, batch.by, batch.bz, batch.gbx,
                       batch.gby, batch.gbz, batch.cb);
      if (kSkin) {
        if (a.bones) {
          batchEnds[0][i] = a.bones + x;
          batchEnds[1][i] = b.bones + xb;
        } else {
          batchEnds[0][i] = BoneRecordAt(a, x, batchBones[0][i]);
          batchEnds[1][i] = BoneRecordAt(b, xb, batchBones[1][i]);
        }
      }
      if (f.count == kBatch) {
        batchCount = f.count;
        Flush();
        f.count = 0;
        f.room = batchRoom;
        f.firstId = static_cast<uint32_t>(vertexCount);
      }
    } else {
      f.missing = true;
    }
    rowIds[x * 3 + axis] = id;
  }
  // Point x's bone record from the bone rows of r, into `out`: a ball entry whose weight is zero
  // was not written for this layer and reads as ball 0, as in a point record.
  static const PointBoneWeight* BoneRecordAt(const EndRow& r, int x, PointBoneWeight& out) {
    for (int k = 0; k < 2; ++k) {
      out.weight[k] = r.boneRow[k][x];
      int32_t bone;
      std::memcpy(&bone, r.boneRow[2 + k] + x, sizeof bone);
      out.bone[k] = out.weight[k] > 0.f ? bone : 0;
    }
    return &out;
  }

  // Triangles of the cubes whose lowest corner lies in point layer z.
  void TrianglesOfLayer(int z) {
    const uint32_t* L0 = s.edgeVertex.data() + (z & 1) * layerSize;
    const uint32_t* L1 = s.edgeVertex.data() + ((z + 1) & 1) * layerSize;
    // The case slots depend on the grid's x and y sizes and the layer's parity only, so they are
    // kept from one call to the next.
    if (s.caseOffNx != nx || s.caseOffNy != ny) {
      s.caseOffNx = nx;
      s.caseOffNy = ny;
      s.caseOff[0].clear();
      s.caseOff[1].clear();
    }
    std::vector<CaseSlots>& cases = s.caseOff[z & 1];
    if (cases.empty()) MakeCaseSlots(nx, L1 - L0, cases);
    CubeLayer layer;
    layer.nx = nx;
    layer.ny = ny;
    layer.words = nw;
    layer.rowWords = W;
    layer.below = LayerBits(z);
    layer.above = LayerBits(z + 1);
    layer.validX = validX.data();
    layer.slots = L0;
    layer.cases = cases.data();
    layer.toAbove = L1 - L0;
    // Vertices are all made before a layer's cubes are: no edge loses its vertex meanwhile.
    layer.anyMissing = missing;
    if (windowTriangles && !missing) {
      TriangleList list;
      list.data = s.triangles.data();
      list.size = s.triangles.size();
      list.owner = &s.triangles;
      list.grow = GrowTriangles;
      triCount = windowTriangles(layer, list, triCount);
    } else {
      triCount = AppendCubeTriangles(layer, s.triangles, triCount);
    }
  }
  static void GrowTriangles(TriangleList& list, size_t need) {
    auto& tris = *static_cast<std::vector<uint32_t>*>(list.owner);
    tris.resize(std::max<size_t>(1024, need));
    list.data = tris.data();
    list.size = tris.size();
  }

  // The records of every point of layer z at the end of an edge whose ends lie on different sides
  // (all the crossing edges, and some more), from the source.
  void FindPointRecords(int z) {
    if (z >= nz || recordLayer[z & 1] == z) return;
    recordLayer[z & 1] = z;
    uint64_t* wanted = s.wanted.data();
    const uint64_t lastWord = nx % 64 ? (uint64_t{1} << (nx % 64)) - 1 : ~uint64_t{0};
    const uint64_t* layer = LayerBits(z);
    const uint64_t* below = LayerBits(z - 1);
    const uint64_t* above = LayerBits(z + 1);
    for (int y = 0; y < ny; ++y) {
      const size_t at = static_cast<size_t>(y) * W;
      const uint64_t* I = layer + at;
      // A neighbour row outside the grid is read as the row itself, which differs from it nowhere.
      const uint64_t* ym = y > 0 ? I - W : I;
      const uint64_t* yp = y + 1 < ny ? I + W : I;
      const uint64_t* zm = z > 0 ? below + at : I;
      const uint64_t* zp = z + 1 < nz ? above + at : I;
      uint64_t carry = 0;  // the top bit of the previous word's +X differences
      for (int w = 0; w < nw; ++w) {
        const uint64_t plusX = (I[w] ^ ((I[w] >> 1) | (I[w + 1] << 63))) & validX[w];
        const uint64_t bits =
            plusX | (plusX << 1) | carry | (I[w] ^ ym[w]) | (I[w] ^ yp[w]) | (I[w] ^ zm[w]) | (I[w] ^ zp[w]);
        carry = plusX >> 63;
        wanted[at + w] = w + 1 == nw ? bits & lastWord : bits;
      }
      // The padding word too: the list is kept from build to build, and it must name no point.
      wanted[at + nw] = 0;
    }
    PointRecords out;
    if (in.withColor && !in.colorRows[0]) out.colors = s.pointColor[z & 1].data();
    if (in.withSkin && !in.boneRows[0]) out.bones = s.pointBone[z & 1].data();
    in.source->FindPointRecords(z, wanted, W, out);
  }

  // Vertices in batches: the inputs of a batch are gathered into one array per quantity, then a
  // plain loop over those arrays computes every attribute.
  using Batch = VertexBatch;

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

  // The batch's positions, uv, normals and (where `col` is not null) colours into the mesh lists:
  // four vertices at a time as whole rows of four floats, the rest one at a time.
  void WriteBatch(int n, Vec3* pos, Vec2* uv, Vec3* nrm, engine::Color* col) const {
    int i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(Vec3) == 12 && sizeof(Vec2) == 8 && sizeof(engine::Color) == 16, "packed float lists");
    const __m128 one = _mm_set1_ps(1.f);
    for (; i + 4 <= n; i += 4) {
      StoreFourVec3(_mm_load_ps(batch.px + i), _mm_load_ps(batch.py + i), _mm_load_ps(batch.pz + i),
                    reinterpret_cast<float*>(pos + i));
      StoreFourVec3(_mm_load_ps(batch.nx + i), _mm_load_ps(batch.ny + i), _mm_load_ps(batch.nz + i),
                    reinterpret_cast<float*>(nrm + i));
      const __m128 u = _mm_load_ps(batch.u + i), v = _mm_load_ps(batch.v + i);
      float* uvOut = reinterpret_cast<float*>(uv + i);
      _mm_storeu_ps(uvOut, _mm_unpacklo_ps(u, v));
      _mm_storeu_ps(uvOut + 4, _mm_unpackhi_ps(u, v));
      if (col) {
        __m128 r = _mm_load_ps(batch.col[0] + i), g = _mm_load_ps(batch.col[1] + i), b = _mm_load_ps(batch.col[2] + i),
               a = one;
        _MM_TRANSPOSE4_PS(r, g, b, a);
        float* c = reinterpret_cast<float*>(col + i);
        _mm_storeu_ps(c, r);
        _mm_storeu_ps(c + 4, g);
        _mm_storeu_ps(c + 8, b);
        _mm_storeu_ps(c + 12, a);
      }
    }
#endif
    for (; i < n; ++i) {
      pos[i] = Vec3(batch.px[i], batch.py[i], batch.pz[i]);
      uv[i] = Vec2(batch.u[i], batch.v[i]);
      nrm[i] = Vec3(batch.nx[i], batch.ny[i], batch.nz[i]);
      if (col) col[i] = engine::Color{batch.col[0][i], batch.col[1][i], batch.col[2][i], 1.f};
    }
  }

#if defined(__SSE2__)
  // Four vectors of three floats, given one register per component, as twelve consecutive floats.
  static void StoreFourVec3(__m128 x, __m128 y, __m128 z, float* out) {
    const __m128 xy01 = _mm_unpacklo_ps(x, y), xy23 = _mm_unpackhi_ps(x, y);
    const __m128 z0x1 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0));            // z0 z0 x1 x1
    const __m128 y1z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));            // y1 y1 z1 z1
    const __m128 z2x3 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2));            // z2 z2 x3 x3
    const __m128 y3z3 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3));            // y3 y3 z3 z3
    _mm_storeu_ps(out, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));      // x0 y0 z0 x1
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));  // y1 z1 x2 y2
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));  // z2 x3 y3 z3
  }
#endif

  // Attributes of the batch's vertices, written after the vertices made so far.
  void Flush() {
    const int n = batchCount;
    if (n == 0) return;
    const size_t n0 = vertexCount, V = vertexCount + n;
    const bool withColor = in.withColor;
    Grow(s.positions, V);
    Grow(s.uv, V);
    Grow(s.normals, V);
    if (withColor) Grow(s.colors, V);
    if (in.withSkin) Grow(s.boneWeights, V);
    if (writer) {
      VertexBatchOut out;
      out.positions = reinterpret_cast<float*>(s.positions.data() + n0);
      out.uv = reinterpret_cast<float*>(s.uv.data() + n0);
      out.normals = reinterpret_cast<float*>(s.normals.data() + n0);
      out.colors = withColor ? reinterpret_cast<float*>(s.colors.data() + n0) : nullptr;
      writer(batch, wideParams, n, out);
    } else {
      Compute(batch, n, withColor);
      WriteBatch(n, s.positions.data() + n0, s.uv.data() + n0, s.normals.data() + n0,
                 withColor ? s.colors.data() + n0 : nullptr);
    }
    if (in.withSkin) {
      MergeBoneWeightsBatch(batchEnds[0], batchEnds[1], batch.t, n, s.boneWeights.data() + n0);
    }
    vertexCount = V;
    batchCount = 0;
    batchRoom = static_cast<int>(std::min<size_t>(kBatch, static_cast<size_t>(kVertexLimit) - V));
  }

  void ProcessLayer(int z) {
    EnumerateLayer(z);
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
    Flush();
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
             edgeVertex.capacity() * sizeof(uint32_t) + positions.capacity() * sizeof(Vec3) +
             normals.capacity() * sizeof(Vec3) + uv.capacity() * sizeof(Vec2) +
             colors.capacity() * sizeof(engine::Color) + boneWeights.capacity() * sizeof(engine::BoneWeight) +
             triangles.capacity() * sizeof(uint32_t);
  for (const auto& t : caseOff) b += t.capacity() * sizeof(CaseSlots);
  for (int m = 0; m < 2; ++m)
    b += pointColor[m].capacity() * sizeof(Vec4) + pointBone[m].capacity() * sizeof(PointBoneWeight);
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
               ex.triCount * sizeof(uint32_t) + ex.layerSize * 2 * sizeof(uint32_t) +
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
