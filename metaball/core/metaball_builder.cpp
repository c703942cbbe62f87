// Mesh from balls: the summed power of the balls on a regular grid, then the surface extraction
// shared with the grid-surface builder (threshold pass, gradient normals, one vertex per crossing
// grid edge, triangles from the case table).
//
// The power field is built row by row (a row = the grid points of one y and z). A row that no
// ball reaches is never written: it reads from one shared row of zeros. A ball visits, in each
// row of its window, only the x range where it can add power, and that range is computed with a
// safety margin so that every skipped point is one where the ball adds exactly nothing.
#include "metaball/core/metaball_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "metaball/core/metaball_surface.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

using MB = MetaballBuilder;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using metaball_detail::PointBoneWeight;

namespace {
struct BallWindow {
  int lo[3], hi[3];
  // Beyond this squared distance (with a margin far above the rounding of the power's own
  // arithmetic) the ball adds nothing; `clip` is false for a radius too small or too large to use it.
  float reach2;
  bool clip;
};
}  // namespace

struct MB::Workspace {
  std::vector<float> power;
  std::vector<float> color[4];  // red x power, green x power, blue x power, power
  std::vector<PointBoneWeight> bones;
  std::vector<uint8_t> touched;  // per row: written by some ball (and zeroed before that)
  std::vector<float*> powerRows;
  std::vector<const float*> colorRows[4];
  std::vector<const PointBoneWeight*> boneRows;
  std::vector<float> sharedPower, sharedColor;
  std::vector<PointBoneWeight> sharedBones;
  std::vector<float> coord[3];  // grid point coordinates per axis
  std::vector<BallWindow> windows;  // per ball: grid index range it may reach, empty when lo > hi
  metaball_detail::SurfaceScratch surface;
};

namespace {

template <class T>
void Grow(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

// One ball's contribution to the points x0..x1 of one row. dy2 and dz2 are the squared offsets of
// the row from the ball's centre; the sum is formed as ((dx^2 + dy^2) + dz^2) like the length of
// the offset vector. The vector paths work on groups of four or eight points from x0 (rows and
// coordinates are padded past the grid for the last group) and mask out the points past x1.
struct RowKernel {
  const float* coordX;
  float cx, dy2, dz2, radius, density;
  Vec3 color;

  static float Power(float q, float radius, float density) {
    const float d = std::sqrt(q) / radius;
    if (d > 1.f) return 0.f;
    const float s = (1.f - d) * (1.f - d);
    return s > 0.f ? s * density : 0.f;
  }

  float PowerAt(int x) const {
    const float dx = coordX[x] - cx;
    return Power(dx * dx + dy2 + dz2, radius, density);
  }

  void Add(float* p, int x0, int x1) const;
  void AddWithColor(float* p, float* const* col, int x0, int x1) const;
};

#if defined(__SSE2__)
// Four points from x; lanes past x1 give +0. Rows and coordinates are padded past the grid, so
// a group may run over the row's last point.
inline __m128 Power4(const RowKernel& k, int x, int x1) {
  const __m128 one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128i idx = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
  const __m128 live = _mm_castsi128_ps(_mm_cmplt_epi32(idx, _mm_set1_epi32(x1 + 1)));
  const __m128 dx = _mm_sub_ps(_mm_loadu_ps(k.coordX + x), _mm_set1_ps(k.cx));
  const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(k.dy2)), _mm_set1_ps(k.dz2));
  const __m128 d = _mm_div_ps(_mm_sqrt_ps(q), _mm_set1_ps(k.radius));
  const __m128 om = _mm_sub_ps(one, d);
  const __m128 s = _mm_mul_ps(om, om);
  const __m128 keep = _mm_and_ps(live, _mm_andnot_ps(_mm_cmpgt_ps(d, one), _mm_cmpgt_ps(s, zero)));
  return _mm_and_ps(keep, _mm_mul_ps(s, _mm_set1_ps(k.density)));
}
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define JELLYRUN_AVX2_KERNELS 1
// The same arithmetic on eight points at a time, for processors that have it; every operation is
// the correctly rounded IEEE one, so the results equal those of the four-point path bit for bit.
__attribute__((target("avx2"))) inline __m256 Power8(const RowKernel& k, int x, int x1) {
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(x1 + 1), idx));
  const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(k.coordX + x), _mm256_set1_ps(k.cx));
  const __m256 q = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_set1_ps(k.dy2)), _mm256_set1_ps(k.dz2));
  const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(q), _mm256_set1_ps(k.radius));
  const __m256 om = _mm256_sub_ps(one, d);
  const __m256 s = _mm256_mul_ps(om, om);
  const __m256 keep = _mm256_and_ps(
      live, _mm256_andnot_ps(_mm256_cmp_ps(d, one, _CMP_GT_OQ), _mm256_cmp_ps(s, zero, _CMP_GT_OQ)));
  return _mm256_and_ps(keep, _mm256_mul_ps(s, _mm256_set1_ps(k.density)));
}

__attribute__((target("avx2"))) void AddAvx2(const RowKernel& k, float* p, int x0, int x1) {
  for (int x = x0; x <= x1; x += 8) _mm256_storeu_ps(p + x, _mm256_add_ps(_mm256_loadu_ps(p + x), Power8(k, x, x1)));
}

__attribute__((target("avx2"))) void AddWithColorAvx2(const RowKernel& k, float* p, float* const* col, int x0,
                                                       int x1) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 cr = _mm256_set1_ps(k.color.x), cg = _mm256_set1_ps(k.color.y), cb = _mm256_set1_ps(k.color.z);
  for (int x = x0; x <= x1; x += 8) {
    const __m256 pw = Power8(k, x, x1);
    _mm256_storeu_ps(p + x, _mm256_add_ps(_mm256_loadu_ps(p + x), pw));
    const __m256 pos = _mm256_cmp_ps(pw, zero, _CMP_GT_OQ);
    _mm256_storeu_ps(col[0] + x, _mm256_add_ps(_mm256_loadu_ps(col[0] + x), _mm256_and_ps(pos, _mm256_mul_ps(cr, pw))));
    _mm256_storeu_ps(col[1] + x, _mm256_add_ps(_mm256_loadu_ps(col[1] + x), _mm256_and_ps(pos, _mm256_mul_ps(cg, pw))));
    _mm256_storeu_ps(col[2] + x, _mm256_add_ps(_mm256_loadu_ps(col[2] + x), _mm256_and_ps(pos, _mm256_mul_ps(cb, pw))));
    _mm256_storeu_ps(col[3] + x, _mm256_add_ps(_mm256_loadu_ps(col[3] + x), _mm256_and_ps(pos, pw)));
  }
}

// Chosen once at start-up. JELLYRUN_NO_AVX2 set in the environment forces the four-point path, so
// that the tests can check it on processors that have the eight-point one.
const bool kHasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && !std::getenv("JELLYRUN_NO_AVX2");
}();
#else
const bool kHasAvx2 = false;
#endif

void RowKernel::Add(float* p, int x0, int x1) const {
#if defined(JELLYRUN_AVX2_KERNELS)
  if (kHasAvx2) return AddAvx2(*this, p, x0, x1);
#endif
#if defined(__SSE2__)
  for (int x = x0; x <= x1; x += 4) _mm_storeu_ps(p + x, _mm_add_ps(_mm_loadu_ps(p + x), Power4(*this, x, x1)));
#else
  for (int x = x0; x <= x1; ++x) p[x] += PowerAt(x);
#endif
}

void RowKernel::AddWithColor(float* p, float* const* col, int x0, int x1) const {
#if defined(JELLYRUN_AVX2_KERNELS)
  if (kHasAvx2) return AddWithColorAvx2(*this, p, col, x0, x1);
#endif
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 cr = _mm_set1_ps(color.x), cg = _mm_set1_ps(color.y), cb = _mm_set1_ps(color.z);
  for (int x = x0; x <= x1; x += 4) {
    const __m128 pw = Power4(*this, x, x1);
    _mm_storeu_ps(p + x, _mm_add_ps(_mm_loadu_ps(p + x), pw));
    // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
    const __m128 pos = _mm_cmpgt_ps(pw, zero);
    _mm_storeu_ps(col[0] + x, _mm_add_ps(_mm_loadu_ps(col[0] + x), _mm_and_ps(pos, _mm_mul_ps(cr, pw))));
    _mm_storeu_ps(col[1] + x, _mm_add_ps(_mm_loadu_ps(col[1] + x), _mm_and_ps(pos, _mm_mul_ps(cg, pw))));
    _mm_storeu_ps(col[2] + x, _mm_add_ps(_mm_loadu_ps(col[2] + x), _mm_and_ps(pos, _mm_mul_ps(cb, pw))));
    _mm_storeu_ps(col[3] + x, _mm_add_ps(_mm_loadu_ps(col[3] + x), _mm_and_ps(pos, pw)));
  }
#else
  for (int x = x0; x <= x1; ++x) {
    const float power = PowerAt(x);
    p[x] += power;
    if (power > 0.f) {
      col[0][x] += color.x * power;
      col[1][x] += color.y * power;
      col[2][x] += color.z * power;
      col[3][x] += power;
    }
  }
#endif
}

// Grid index of a window bound, clamped to [lo, hi]; false when the bound is not a number.
bool WindowBound(float cells, int half, int lo, int hi, int& out) {
  if (std::isnan(cells)) return false;
  const double v = static_cast<double>(half) + static_cast<double>(cells);
  out = static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
  return true;
}

}  // namespace

MB::MetaballBuilder() : work_(std::make_unique<Workspace>()) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
}
MB::~MetaballBuilder() = default;

MB& MB::Instance() {
  static MetaballBuilder* _instance = new MetaballBuilder();
  return *_instance;
}

float MB::CalcPower(const Vec3& relativePos, float radius, float density) {
  const float d = metaball_detail::Length(relativePos) / radius;
  if (d > 1.f) return 0.f;
  const float s = (1.f - d) * (1.f - d);
  return s > 0.f ? s * density : 0.f;
}

void MB::BuildMetaballMesh(engine::Mesh& mesh, Vec3 center, Vec3 extent, float cellSize,
                           const std::vector<MetaballPointInfo>& points, float powerThreshold, bool bReverse,
                           Vec3 uDir, Vec3 vDir, Vec3 uvOffset, bool withSkin, bool withColor) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  Workspace& w = *work_;

  metaball_detail::GridSize grid;
  if (!metaball_detail::ComputeGrid(center, extent, cellSize, grid)) {
    // A cell size that is not positive, or a box too large to address, gives an empty mesh.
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
  // Rows are padded to whole groups of four points.
  const size_t stride = (static_cast<size_t>(nx) + 8 + 7) & ~size_t{7};
  const size_t n = rows * stride;

  for (int a = 0; a < 3; ++a) {
    Grow(w.coord[a], grid.res[a] + 8);
    for (int i = 0; i < grid.res[a] + 8; ++i) w.coord[a][i] = grid.Coord(a, i);
  }
  Grow(w.power, n);
  Grow(w.powerRows, rows);
  w.touched.assign(rows, 0);
  w.sharedPower.assign(stride, 0.f);
  if (withColor) {
    for (int c = 0; c < 4; ++c) {
      Grow(w.color[c], n);
      Grow(w.colorRows[c], rows);
    }
    w.sharedColor.assign(stride, 0.f);
  }
  if (withSkin) {
    Grow(w.bones, n);
    Grow(w.boneRows, rows);
    w.sharedBones.assign(stride, PointBoneWeight{});
  }
  float* colorBase[4] = {nullptr, nullptr, nullptr, nullptr};
  if (withColor) {
    for (int c = 0; c < 4; ++c) colorBase[c] = w.color[c].data();
  }

  const float* cx = w.coord[0].data();
  const float* cy = w.coord[1].data();
  const float* cz = w.coord[2].data();
  // Each ball's window; the field is then built layer by layer in z, every layer taking the balls
  // in their order, so that a layer's rows stay in cache while all balls add to them. Every point
  // still receives the balls' powers in ball order.
  Grow(w.windows, points.size());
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
    if (!valid) win.lo[2] = 1, win.hi[2] = 0;
    win.clip = ball.radius > 0.f && ball.radius < 1e18f;
    win.reach2 = ball.radius * ball.radius * (1.f + 1e-3f);
  }
  const float invCell = 1.f / cellSize;
  for (int z = 0; z < nz; ++z) {
    for (size_t p = 0; p < points.size(); ++p) {
      const BallWindow& win = w.windows[p];
      if (z < win.lo[2] || z > win.hi[2]) continue;
      const MetaballPointInfo& ball = points[p];
      const int* lo = win.lo;
      const int* hi = win.hi;
      // The x range below adds two cells on each side of the reach.
      const bool clip = win.clip;
      const float reach2 = win.reach2;
      RowKernel k{cx, ball.center.x, 0.f, 0.f, ball.radius, ball.density, ball.baseColor};
      const float dz = cz[z] - ball.center.z;
      k.dz2 = dz * dz;
      int y0 = lo[1], y1 = hi[1];
      if (clip) {
        // Rows further than the ball's reach in y (plus two cells) are skipped below anyway; do not
        // visit them.
        const float restZ = reach2 - k.dz2;
        if (!(restZ >= 0.f)) continue;
        const float half = std::sqrt(restZ);
        const float from = (ball.center.y - half - grid.origin.y) * invCell - 2.f;
        const float to = (ball.center.y + half - grid.origin.y) * invCell + 2.f;
        y0 = std::max(y0, static_cast<int>(std::clamp(from, -1.f, static_cast<float>(ny))));
        y1 = std::min(y1, static_cast<int>(std::clamp(to, -1.f, static_cast<float>(ny))));
      }
      for (int y = y0; y <= y1; ++y) {
        const float dy = cy[y] - ball.center.y;
        k.dy2 = dy * dy;
        int x0 = lo[0], x1 = hi[0];
        if (clip) {
          const float rest = reach2 - k.dy2 - k.dz2;
          if (!(rest >= 0.f)) continue;
          const float half = std::sqrt(rest);
          const float from = (ball.center.x - half - grid.origin.x) * invCell - 2.f;
          const float to = (ball.center.x + half - grid.origin.x) * invCell + 2.f;
          x0 = std::max(x0, static_cast<int>(std::clamp(from, -1.f, static_cast<float>(nx))));
          x1 = std::min(x1, static_cast<int>(std::clamp(to, -1.f, static_cast<float>(nx))));
          if (x0 > x1) continue;
        }
        const size_t r = y + static_cast<size_t>(ny) * z;
        float* prow = w.power.data() + r * stride;
        if (!w.touched[r]) {
          w.touched[r] = 1;
          std::memset(prow, 0, stride * sizeof(float));
          if (withColor) {
            for (int c = 0; c < 4; ++c) std::memset(colorBase[c] + r * stride, 0, stride * sizeof(float));
          }
          if (withSkin) std::fill(w.bones.data() + r * stride, w.bones.data() + (r + 1) * stride, PointBoneWeight{});
        }
        if (withSkin) {
          // Scalar path: every positive power also updates the point's two strongest balls.
          PointBoneWeight* brow = w.bones.data() + r * stride;
          for (int x = x0; x <= x1; ++x) {
            const float power = k.PowerAt(x);
            prow[x] += power;
            if (power > 0.f) {
              metaball_detail::AddBoneWeight(brow[x], power, static_cast<int32_t>(p));
              if (withColor) {
                colorBase[0][r * stride + x] += ball.baseColor.x * power;
                colorBase[1][r * stride + x] += ball.baseColor.y * power;
                colorBase[2][r * stride + x] += ball.baseColor.z * power;
                colorBase[3][r * stride + x] += power;
              }
            }
          }
        } else if (withColor) {
          float* col[4] = {colorBase[0] + r * stride, colorBase[1] + r * stride, colorBase[2] + r * stride,
                           colorBase[3] + r * stride};
          k.AddWithColor(prow, col, x0, x1);
        } else {
          k.Add(prow, x0, x1);
        }
      }
    }
  }

  for (size_t r = 0; r < rows; ++r) {
    w.powerRows[r] = w.touched[r] ? w.power.data() + r * stride : w.sharedPower.data();
    if (withColor) {
      for (int c = 0; c < 4; ++c) {
        w.colorRows[c][r] = w.touched[r] ? colorBase[c] + r * stride : w.sharedColor.data();
      }
    }
    if (withSkin) w.boneRows[r] = w.touched[r] ? w.bones.data() + r * stride : w.sharedBones.data();
  }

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
  if (withColor) {
    for (int c = 0; c < 4; ++c) in.colorRows[c] = w.colorRows[c].data();
  }
  in.boneRows = withSkin ? w.boneRows.data() : nullptr;
  metaball_detail::ExtractSurface(in, w.surface, mesh);
}
