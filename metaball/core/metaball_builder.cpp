// Mesh from balls: the summed power of the balls on a regular grid, then the surface extraction
// shared with the grid-surface builder (threshold pass, gradient normals, one vertex per crossing
// grid edge, triangles from the case table).
//
// The field is made one z-layer at a time, just before the extraction reaches it, into a ring of
// four layers: each layer takes the balls whose window reaches it, in ball order, so every point
// receives the balls' powers in the same order as a whole-grid build. The rows from the first to
// the last one a ball reaches are cleared at once; the others are never written: they read from
// one shared row of zeros. A ball visits, in each row,
// only the x range where it can add power, computed with a safety margin so that every skipped
// point is one where the ball adds exactly nothing. Without skin, colours are summed into colour
// layers beside the power. With skin, colours and bone records are found only for the grid points
// at the ends of crossing edges, by asking the balls that reached that row again in order (the
// bone records need that pass anyway, and it then costs little more to sum the colours in it).
#include "metaball/core/metaball_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "metaball/core/metaball_point_records.h"
#include "metaball/core/metaball_power_kernel.h"
#include "metaball/core/metaball_surface.h"

using MB = MetaballBuilder;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

constexpr int kRing = 4;  // point layers of the field held at once

struct BallWindow {
  int lo[3], hi[3];
  // Beyond this squared distance (with a margin far above the rounding of the power's own
  // arithmetic) the ball adds nothing; `clip` is false for a radius too small or too large to use it.
  float reach2;
  bool clip;
  bool plain;  // the ball's power is never below zero and its colour finite (PowerIsPlain)
};

// Allocates whole cache lines: with rows a whole number of lines long, every field row then starts
// on a line, and a group of sixteen points spans as few lines as its offset allows.
template <class T>
struct LineAligned {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  LineAligned() = default;
  template <class U>
  LineAligned(const LineAligned<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const LineAligned<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const LineAligned<U>&) const {
    return false;
  }
};
using FieldRows = std::vector<float, LineAligned<float>>;

template <class T, class A>
void Grow(std::vector<T, A>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

template <class T, class A>
size_t Bytes(const std::vector<T, A>& v) {
  return v.capacity() * sizeof(T);
}

// Grid index of a window bound, clamped to [lo, hi]; false when the bound is not a number.
bool WindowBound(float cells, int half, int lo, int hi, int& out) {
  if (std::isnan(cells)) return false;
  const double v = static_cast<double>(half) + static_cast<double>(cells);
  out = static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
  return true;
}

}  // namespace

struct MB::Workspace final : metaball_detail::LayerSource {
  // The ring of field layers: power and, with colour layers, the four colour channels, ny rows of
  // `stride` floats each.
  FieldRows power, color[4];
  // Row tables for the whole grid (row y + ny * z); a layer's entries are set when it is made.
  std::vector<float*> powerRows, colorRows[4];
  // With bone layers, the ring's bone rows (weights 0 and 1, balls 0 and 1) and their row tables.
  FieldRows bone[4];
  std::vector<float*> boneRows[4];
  FieldRows sharedPower, sharedColor;
  std::vector<float> coord[3];      // grid point coordinates per axis, padded
  std::vector<BallWindow> windows;  // per ball: grid index range it may reach, empty when lo > hi
  // The rows a ball visits in one layer, and the layer's squared z offset from its centre.
  struct BallRows {
    int32_t ball, y0, y1;
    float dz2;
  };
  // Per layer: where its visits begin in layerVisits (room for every ball whose window reaches
  // it), how many there are, and the first and last row any of them visits.
  std::vector<int32_t> layerStart, layerVisitCount, layerLo, layerHi;
  std::vector<BallRows> layerVisits;  // each layer's visits, in ball order
  // One ball's rows per layer while its visits are listed.
  std::vector<int32_t> ballY0, ballY1;
  std::vector<float> ballDz2;
  // Per ring layer, with skin: the balls that add power to each row, in ball order (row y's run
  // starts at rowStart[y]).
  std::vector<int32_t> rowStart[kRing], rowBalls[kRing];
  std::vector<metaball_detail::RecordBall> recordBalls;  // per ball, as the point records read it
  // The wanted points of one row.
  mutable std::vector<int> recordX;
  mutable std::vector<float> recordPx;
  metaball_detail::SurfaceScratch surface;

  // The build being made.
  const std::vector<MetaballPointInfo>* points = nullptr;
  metaball_detail::GridSize grid;
  size_t stride = 0;
  bool withColor = false, withSkin = false;
  bool colorLayers = false;  // colours summed in layers beside the power
  // Bone records summed in layers beside the power, by the kernel (skinned builds where the
  // sixteen-wide kernel runs); otherwise the point records find them.
  bool boneLayers = false;
  // No ball's power is below zero, so the weight channel (the sum of the positive powers) equals
  // the power field; the threshold pass copies it from the field before it raises any value.
  bool weightIsPower = false;
  const metaball_detail::PowerKernel* kernel = nullptr;

  size_t Bytes() const {
    size_t b = ::Bytes(power) + ::Bytes(powerRows) + ::Bytes(sharedPower) + ::Bytes(windows) + ::Bytes(layerStart) +
               ::Bytes(layerVisitCount) + ::Bytes(layerLo) + ::Bytes(layerHi) + ::Bytes(layerVisits) + ::Bytes(ballY0) +
               ::Bytes(ballY1) + ::Bytes(ballDz2) + ::Bytes(recordBalls) + ::Bytes(recordX) + ::Bytes(recordPx) +
               ::Bytes(sharedColor) + surface.Bytes();
    for (int c = 0; c < 4; ++c) {
      b += ::Bytes(color[c]) + ::Bytes(colorRows[c]) + ::Bytes(bone[c]) + ::Bytes(boneRows[c]);
    }
    for (int r = 0; r < kRing; ++r) b += ::Bytes(rowStart[r]) + ::Bytes(rowBalls[r]);
    for (int a = 0; a < 3; ++a) b += ::Bytes(coord[a]);
    return b;
  }

  void ProduceLayer(int z) override {
    const int ny = grid.res[1];
    const size_t slot = static_cast<size_t>(z % kRing);
    const BallRows* visits = layerVisits.data() + layerStart[z];
    const int32_t visitCount = layerVisitCount[z];
    const int lo = layerLo[z], hi = layerHi[z];
    // Rows lo..hi, from the first to the last row some ball visits, are cleared at once and take
    // the balls' sums; the other rows read the shared row of zeros.
    const size_t first = (slot * ny + std::max(lo, 0)) * stride;
    const size_t count = hi >= lo ? static_cast<size_t>(hi - lo + 1) * stride : 0;
    float** rows = powerRows.data() + static_cast<size_t>(ny) * z;
    float** colRows[4] = {nullptr, nullptr, nullptr, nullptr};
    // The next layer's row tables are written next time: their lines are fetched meanwhile, so
    // those writes do not wait on the tables' memory.
    if (z + 1 < grid.res[2]) {
      const size_t next = static_cast<size_t>(ny) * (z + 1);
      PrefetchRowTable(powerRows.data() + next);
      for (int c = 0; c < 4; ++c) {
        if (colorLayers) PrefetchRowTable(colorRows[c].data() + next);
        if (boneLayers) PrefetchRowTable(boneRows[c].data() + next);
      }
    }
    PointRowsAt(rows, lo, hi, power.data() + slot * ny * stride, sharedPower.data());
    std::fill_n(power.data() + first, count, 0.f);
    if (colorLayers) {
      for (int c = 0; c < 4; ++c) {
        colRows[c] = colorRows[c].data() + static_cast<size_t>(ny) * z;
        PointRowsAt(colRows[c], lo, hi, color[c].data() + slot * ny * stride, sharedColor.data());
        if (c < 3 || !weightIsPower) std::fill_n(color[c].data() + first, count, 0.f);
      }
    }
    if (boneLayers) {
      for (int c = 0; c < 4; ++c) {
        PointRowsAt(boneRows[c].data() + static_cast<size_t>(ny) * z, lo, hi, bone[c].data() + slot * ny * stride,
                    sharedColor.data());
      }
      // The ball entries are read only where the weight beside them is above zero.
      for (int c = 0; c < 2; ++c) std::fill_n(bone[c].data() + first, count, 0.f);
    }
    metaball_detail::PowerLayerJob job;
    job.coordX = coord[0].data();
    job.coordY = coord[1].data();
    job.rows = rows;
    if (colorLayers) {
      for (int c = 0; c < 4; ++c) job.colorRows[c] = colRows[c];
      if (weightIsPower) job.colorRows[3] = nullptr;
    }
    if (boneLayers) {
      for (int c = 0; c < 4; ++c) job.boneRows[c] = boneRows[c].data() + static_cast<size_t>(ny) * z;
    }
    job.originX = grid.origin.x;
    job.invCell = 1.f / grid.cell;
    job.nx = grid.res[0];
    for (int32_t v = 0; v < visitCount; ++v) {
      const BallRows& visit = visits[v];
      const BallWindow& win = windows[visit.ball];
      const MetaballPointInfo& ball = (*points)[visit.ball];
      job.dz2 = visit.dz2;
      job.cx = ball.center.x;
      job.cy = ball.center.y;
      job.radius = ball.radius;
      job.density = ball.density;
      job.color[0] = ball.baseColor.x;
      job.color[1] = ball.baseColor.y;
      job.color[2] = ball.baseColor.z;
      job.y0 = visit.y0;
      job.y1 = visit.y1;
      // Rows lo..hi inside the grid lie one stride apart in every table (PointRowsAt).
      job.rowStep = visit.y0 >= 0 && visit.y1 < ny ? static_cast<std::ptrdiff_t>(stride) : 0;
      job.x0 = win.lo[0];
      job.x1 = win.hi[0];
      job.clip = win.clip;
      job.reach2 = win.reach2;
      job.ball = visit.ball;
      job.plain = win.plain;
      kernel->addBallToLayer(job);
    }
    if (withSkin && !boneLayers) ListBallsByRow(slot, visits, visitCount);
  }

  // The cache lines of a layer's row table, fetched for writing while this layer is made.
  void PrefetchRowTable(float** table) const {
    const uintptr_t from = reinterpret_cast<uintptr_t>(table);
    const uintptr_t to = from + static_cast<size_t>(grid.res[1]) * sizeof(float*);
    for (uintptr_t line = from & ~uintptr_t{63}; line < to; line += 64) {
      __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
    }
  }

  // A layer's row table: rows lo..hi at their place in the ring layer starting at `layer`, the
  // others at the shared row.
  void PointRowsAt(float** rows, int lo, int hi, float* layer, float* shared) const {
    const int ny = grid.res[1];
    const int from = std::max(lo, 0), to = std::min(hi, ny - 1);
    int y = 0;
    for (; y < from; ++y) rows[y] = shared;
    for (; y <= to; ++y) rows[y] = layer + y * stride;
    for (; y < ny; ++y) rows[y] = shared;
  }

  // Ball p's visits to the layers of its window, appended to each layer's list (balls are listed
  // in order, so each list stays in ball order). The rows of every layer are worked out first in
  // one loop over the layers, with no branch, which the compiler can run several layers at a time.
  void ListBallVisits(int32_t p) {
    const BallWindow& win = windows[p];
    const MetaballPointInfo& ball = (*points)[p];
    const int z0 = win.lo[2], z1 = win.hi[2];
    const int ny = grid.res[1];
    const float invCell = 1.f / grid.cell, originY = grid.origin.y, top = static_cast<float>(ny);
    const float cy = ball.center.y, cz = ball.center.z, reach2 = win.reach2;
    const int wy0 = win.lo[1], wy1 = win.hi[1];
    const float* coordZ = coord[2].data();
    int32_t* y0s = ballY0.data();
    int32_t* y1s = ballY1.data();
    float* dz2s = ballDz2.data();
    const bool clip = win.clip;
    for (int z = z0; z <= z1; ++z) {
      const float dz = coordZ[z] - cz;
      dz2s[z] = dz * dz;
      // With `clip`, rows beyond the ball's reach in y are skipped inside anyway; do not visit them.
      const float restZ = reach2 - dz * dz;
      const float half = std::sqrt(restZ >= 0.f ? restZ : 0.f);
      const float margin = metaball_detail::ReachMarginCells(cy, originY, half, invCell);
      float from = (cy - half - originY) * invCell - margin;
      float to = (cy + half - originY) * invCell + margin;
      // Clamped to [-1, ny] as std::clamp does, written as selects of values.
      from = from < -1.f ? -1.f : from;
      from = top < from ? top : from;
      to = to < -1.f ? -1.f : to;
      to = top < to ? top : to;
      const int fromRow = static_cast<int>(from), toRow = static_cast<int>(to);
      const int y0 = fromRow > wy0 ? fromRow : wy0;
      const int reached = toRow < wy1 ? toRow : wy1;
      const int y1 = restZ >= 0.f ? reached : y0 - 1;
      y0s[z] = clip ? y0 : wy0;
      y1s[z] = clip ? y1 : wy1;
    }
    // Locals, since a store into the lists could otherwise change the vectors' own fields.
    BallRows* visits = layerVisits.data();
    const int32_t* start = layerStart.data();
    int32_t* count = layerVisitCount.data();
    int32_t* lo = layerLo.data();
    int32_t* hi = layerHi.data();
    for (int z = z0; z <= z1; ++z) {
      const int y0 = y0s[z], y1 = y1s[z];
      if (y0 > y1) continue;
      visits[start[z] + count[z]++] = {p, y0, y1, dz2s[z]};
      lo[z] = std::min(lo[z], y0);
      hi[z] = std::max(hi[z], y1);
    }
  }

  void ListBallsByRow(size_t slot, const BallRows* visits, int32_t count) {
    const int ny = grid.res[1];
    std::vector<int32_t>& start = rowStart[slot];
    start.assign(ny + 2, 0);
    int32_t total = 0;
    // Each ball counts once where its rows begin and once (negatively) past their end; the running
    // sum of those marks is then each row's count, and the running sum of the counts its start.
    for (int32_t v = 0; v < count; ++v) {
      const BallRows& b = visits[v];
      ++start[b.y0 + 1];
      --start[b.y1 + 2];
      total += b.y1 - b.y0 + 1;
    }
    for (int y = 0; y < ny; ++y) start[y + 1] += start[y];
    for (int y = 0; y < ny; ++y) start[y + 1] += start[y];
    Grow(rowBalls[slot], static_cast<size_t>(total));
    // Fill each row's run by moving its start forward, then shift the starts back.
    for (int32_t v = 0; v < count; ++v) {
      const BallRows& b = visits[v];
      for (int y = b.y0; y <= b.y1; ++y) rowBalls[slot][start[y]++] = b.ball;
    }
    for (int y = ny; y > 0; --y) start[y] = start[y - 1];
    start[0] = 0;
  }

  void FindPointRecords(int z, const uint64_t* wanted, int words,
                        const metaball_detail::PointRecords& out) const override {
    const int nx = grid.res[0], ny = grid.res[1];
    const size_t slot = static_cast<size_t>(z % kRing);
    Grow(recordX, static_cast<size_t>(nx) + 8);
    Grow(recordPx, static_cast<size_t>(nx) + 8);
    const int usedWords = std::min(words, (nx + 63) / 64);  // the words that hold points of the row
    metaball_detail::RecordRow row;
    row.xs = recordX.data();
    row.px = recordPx.data();
    row.pz = coord[2][z];
    const int width = kernel->width >= 8 ? 8 : 4;
    for (int y = 0; y < ny; ++y) {
      const uint64_t* bits = wanted + static_cast<size_t>(y) * words;
      int n = 0;
      for (int w = 0; w < usedWords; ++w) {
        for (uint64_t m = bits[w]; m; m &= m - 1) {
          const int x = (w << 6) + __builtin_ctzll(m);
          recordX[n] = x;
          recordPx[n] = coord[0][x];
          ++n;
        }
      }
      if (n == 0) continue;
      row.n = n;
      row.py = coord[1][y];
      const size_t base = static_cast<size_t>(nx) * y;
      metaball_detail::FindRowRecords(
          recordBalls.data(), rowBalls[slot].data() + rowStart[slot][y], rowStart[slot][y + 1] - rowStart[slot][y], row,
          out.colors ? out.colors + base : nullptr, out.bones ? out.bones + base : nullptr, width);
    }
  }
};

MB::MetaballBuilder() : work_(std::make_unique<Workspace>()) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
}
MB::~MetaballBuilder() = default;

MB& MB::Instance() {
  static MetaballBuilder* _instance = new MetaballBuilder();
  return *_instance;
}

float MB::CalcPower(const Vec3& relativePos, float radius, float density) {
  return metaball_detail::PowerAtSquaredDistance(metaball_detail::Dot(relativePos, relativePos), radius, density);
}

void MB::BuildMetaballMesh(engine::Mesh& mesh, Vec3 center, Vec3 extent, float cellSize,
                           const std::vector<MetaballPointInfo>& points, float powerThreshold, bool bReverse, Vec3 uDir,
                           Vec3 vDir, Vec3 uvOffset, bool withSkin, bool withColor) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  Workspace& w = *work_;

  metaball_detail::GridSize grid;
  if (!metaball_detail::ComputeGrid(center, extent, cellSize, grid) || !metaball_detail::GridFitsMemory(grid)) {
    // A cell size that is not positive, or a grid too large to address or to hold the working
    // layers of, gives an empty mesh before anything is allocated.
    metaball_detail::WriteEmptyMesh(mesh);
    return;
  }
  halfResolutionX = grid.half[0];
  halfResolutionY = grid.half[1];
  halfResolutionZ = grid.half[2];
  resolutionX = gridResolutionX = grid.res[0];
  resolutionY = gridResolutionY = grid.res[1];
  resolutionZ = gridResolutionZ = grid.res[2];
  actualExtent = grid.actualExtent;
  gridOrigin = grid.origin;
  threshold = powerThreshold;

  const int nx = grid.res[0], ny = grid.res[1], nz = grid.res[2];
  const size_t rows = static_cast<size_t>(ny) * nz;
  // Rows are padded to whole cache lines, with at least one group of eight points past the grid.
  const size_t stride = metaball_detail::RowStride(nx);
  w.points = &points;
  w.grid = grid;
  w.stride = stride;
  w.withColor = withColor;
  w.withSkin = withSkin;
  w.kernel = &metaball_detail::ActivePowerKernel();
  // The sixteen-wide kernel keeps the bone records in layers where their ring fits the memory bound
  // too; colours are then summed in layers as well.
  const size_t boneRing = kRing * static_cast<size_t>(ny) * stride * 4 * sizeof(float);
  w.boneLayers = withSkin && w.kernel->width >= 16 &&
                 metaball_detail::GridWorkingBytes(grid) + boneRing <= metaball_detail::kMaxWorkingBytes;
  w.colorLayers = withColor && (!withSkin || w.boneLayers);
  // Only density >= 0 (not a NaN) keeps every ball's power at or above zero.
  w.weightIsPower = w.colorLayers && std::all_of(points.begin(), points.end(),
                                                 [](const MetaballPointInfo& b) { return b.density >= 0.f; });

  for (int a = 0; a < 3; ++a) {
    Grow(w.coord[a], grid.res[a] + 8);
    for (int i = 0; i < grid.res[a] + 8; ++i) w.coord[a][i] = grid.Coord(a, i);
  }
  const size_t ringFloats = kRing * static_cast<size_t>(ny) * stride;
  Grow(w.power, ringFloats);
  Grow(w.powerRows, rows);
  w.sharedPower.assign(stride, 0.f);
  if (w.colorLayers) {
    for (int c = 0; c < 4; ++c) {
      Grow(w.color[c], ringFloats);
      Grow(w.colorRows[c], rows);
    }
  }
  if (w.boneLayers) {
    for (int c = 0; c < 4; ++c) {
      Grow(w.bone[c], ringFloats);
      Grow(w.boneRows[c], rows);
    }
  }
  if (w.colorLayers || w.boneLayers) w.sharedColor.assign(stride, 0.f);

  // Each ball's window, then the balls of each layer in ball order.
  Grow(w.windows, points.size());
  const bool records = withSkin && !w.boneLayers;
  if (records) Grow(w.recordBalls, points.size());
  w.layerStart.assign(nz + 1, 0);
  for (size_t p = 0; p < points.size(); ++p) {
    const MetaballPointInfo& ball = points[p];
    BallWindow& win = w.windows[p];
    bool valid = true;
    for (int a = 0; a < 3 && valid; ++a) {
      valid = WindowBound(std::floor((ball.center[a] - center[a] - ball.radius) / cellSize), grid.half[a], 0,
                          grid.res[a], win.lo[a]) &&
              WindowBound(std::ceil((ball.center[a] - center[a] + ball.radius) / cellSize), grid.half[a], -1,
                          grid.res[a] - 1, win.hi[a]);
    }
    if (!valid || win.lo[0] > win.hi[0] || win.lo[1] > win.hi[1]) win.lo[2] = 1, win.hi[2] = 0;
    win.clip = ball.radius > 0.f && ball.radius < 1e18f;
    win.reach2 = ball.radius * ball.radius * (1.f + 1e-3f);
    win.plain =
        metaball_detail::PowerIsPlain(ball.radius, ball.density, ball.baseColor.x, ball.baseColor.y, ball.baseColor.z);
    if (records) {
      metaball_detail::RecordBall& r = w.recordBalls[p];
      r.cx = ball.center.x, r.cy = ball.center.y, r.cz = ball.center.z;
      r.radius = ball.radius, r.density = ball.density;
      r.color[0] = ball.baseColor.x, r.color[1] = ball.baseColor.y, r.color[2] = ball.baseColor.z;
      r.x0 = win.lo[0], r.x1 = win.hi[0];
      r.reach2 = win.clip ? win.reach2 : std::numeric_limits<float>::infinity();
    }
    for (int z = win.lo[2]; z <= win.hi[2]; ++z) ++w.layerStart[z + 1];
  }
  for (int z = 0; z < nz; ++z) w.layerStart[z + 1] += w.layerStart[z];
  Grow(w.layerVisits, static_cast<size_t>(w.layerStart[nz]));
  w.layerVisitCount.assign(nz, 0);
  w.layerLo.assign(nz, ny);
  w.layerHi.assign(nz, -1);
  Grow(w.ballY0, nz);
  Grow(w.ballY1, nz);
  Grow(w.ballDz2, nz);
  for (size_t p = 0; p < points.size(); ++p) w.ListBallVisits(static_cast<int32_t>(p));

  metaball_detail::SurfaceInput in;
  in.nx = nx;
  in.ny = ny;
  in.nz = nz;
  for (int a = 0; a < 3; ++a) in.coord[a] = w.coord[a].data();
  in.powerRows = w.powerRows.data();
  in.sharedRow = w.sharedPower.data();
  in.threshold = powerThreshold;
  in.bReverse = bReverse;
  in.uDir = uDir;
  in.vDir = vDir;
  in.uvOffset = uvOffset;
  in.withColor = withColor;
  if (w.colorLayers) {
    for (int c = 0; c < 4; ++c) in.colorRows[c] = w.colorRows[c].data();
    if (w.weightIsPower) in.powerBeforeRows = w.colorRows[3].data();
  }
  if (w.boneLayers) {
    for (int c = 0; c < 4; ++c) in.boneRows[c] = w.boneRows[c].data();
  }
  in.withSkin = withSkin;
  in.source = &w;
  metaball_detail::ExtractSurface(in, w.surface, mesh);
  w.points = nullptr;
  // Memory kept from a far larger earlier build is given back.
  const size_t needed = metaball_detail::GridWorkingBytes(grid) + (w.boneLayers ? boneRing : 0) + w.surface.lastNeed;
  if (metaball_detail::ShouldRelease(w.Bytes(), needed)) {
    *work_ = Workspace();
  }
}

size_t MB::WorkspaceBytes() const { return work_->Bytes(); }
