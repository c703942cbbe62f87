// Mesh from balls: the summed power of the balls on a regular grid, then the surface extraction
// shared with the grid-surface builder (threshold pass, gradient normals, one vertex per crossing
// grid edge, triangles from the case table).
//
// The power field is built row by row (a row = the grid points of one y and z). A row that no
// ball reaches is never written: it reads from one shared row of zeros. A ball visits, in each
// row of its window, only the x range where it can add power, and that range is computed with a
// safety margin so that every skipped point is one where the ball adds exactly nothing.
#include "metaball/metaball_builder.h"

#include <algorithm>
#include <cmath>

#include "metaball/metaball_surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using MB = MetaballBuilder;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using metaball_detail::PointBoneWeight;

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
  metaball_detail::SurfaceScratch surface;
};

namespace {

template <class T>
void Grow(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
}

// One ball's contribution to the points x0..x1 of one row. dy2 and dz2 are the squared offsets of
// the row from the ball's centre; the sum is formed as ((dx^2 + dy^2) + dz^2) like the length of
// the offset vector.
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

  void Add(float* p, int x0, int x1) const {
    int x = x0;
#if defined(__SSE2__)
    const __m128 vcx = _mm_set1_ps(cx), vdy2 = _mm_set1_ps(dy2), vdz2 = _mm_set1_ps(dz2);
    const __m128 vr = _mm_set1_ps(radius), vd = _mm_set1_ps(density), one = _mm_set1_ps(1.f),
                 zero = _mm_setzero_ps();
    for (; x + 3 <= x1; x += 4) {
      const __m128 dx = _mm_sub_ps(_mm_loadu_ps(coordX + x), vcx);
      const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vdy2), vdz2);
      const __m128 d = _mm_div_ps(_mm_sqrt_ps(q), vr);
      const __m128 om = _mm_sub_ps(one, d);
      const __m128 s = _mm_mul_ps(om, om);
      const __m128 keep = _mm_andnot_ps(_mm_cmpgt_ps(d, one), _mm_cmpgt_ps(s, zero));
      const __m128 pw = _mm_and_ps(keep, _mm_mul_ps(s, vd));
      _mm_storeu_ps(p + x, _mm_add_ps(_mm_loadu_ps(p + x), pw));
    }
#endif
    for (; x <= x1; ++x) p[x] += PowerAt(x);
  }

  void AddWithColor(float* p, float* const* col, int x0, int x1) const {
    int x = x0;
#if defined(__SSE2__)
    const __m128 vcx = _mm_set1_ps(cx), vdy2 = _mm_set1_ps(dy2), vdz2 = _mm_set1_ps(dz2);
    const __m128 vr = _mm_set1_ps(radius), vd = _mm_set1_ps(density), one = _mm_set1_ps(1.f),
                 zero = _mm_setzero_ps();
    const __m128 cr = _mm_set1_ps(color.x), cg = _mm_set1_ps(color.y), cb = _mm_set1_ps(color.z);
    for (; x + 3 <= x1; x += 4) {
      const __m128 dx = _mm_sub_ps(_mm_loadu_ps(coordX + x), vcx);
      const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vdy2), vdz2);
      const __m128 d = _mm_div_ps(_mm_sqrt_ps(q), vr);
      const __m128 om = _mm_sub_ps(one, d);
      const __m128 s = _mm_mul_ps(om, om);
      const __m128 keep = _mm_andnot_ps(_mm_cmpgt_ps(d, one), _mm_cmpgt_ps(s, zero));
      const __m128 pw = _mm_and_ps(keep, _mm_mul_ps(s, vd));
      _mm_storeu_ps(p + x, _mm_add_ps(_mm_loadu_ps(p + x), pw));
      // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
      const __m128 pos = _mm_cmpgt_ps(pw, zero);
      if (_mm_movemask_ps(pos)) {
        _mm_storeu_ps(col[0] + x, _mm_add_ps(_mm_loadu_ps(col[0] + x), _mm_and_ps(pos, _mm_mul_ps(cr, pw))));
        _mm_storeu_ps(col[1] + x, _mm_add_ps(_mm_loadu_ps(col[1] + x), _mm_and_ps(pos, _mm_mul_ps(cg, pw))));
        _mm_storeu_ps(col[2] + x, _mm_add_ps(_mm_loadu_ps(col[2] + x), _mm_and_ps(pos, _mm_mul_ps(cb, pw))));
        _mm_storeu_ps(col[3] + x, _mm_add_ps(_mm_loadu_ps(col[3] + x), _mm_and_ps(pos, pw)));
      }
    }
#endif
    for (; x <= x1; ++x) {
      const float power = PowerAt(x);
      p[x] += power;
      if (power > 0.f) {
        col[0][x] += color.x * power;
        col[1][x] += color.y * power;
        col[2][x] += color.z * power;
        col[3][x] += power;
      }
    }
  }
};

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
  const size_t n = rows * nx;

  for (int a = 0; a < 3; ++a) {
    Grow(w.coord[a], grid.res[a]);
    for (int i = 0; i < grid.res[a]; ++i) w.coord[a][i] = grid.Coord(a, i);
  }
  Grow(w.power, n);
  Grow(w.powerRows, rows);
  w.touched.assign(rows, 0);
  w.sharedPower.assign(nx, 0.f);
  if (withColor) {
    for (int c = 0; c < 4; ++c) {
      Grow(w.color[c], n);
      Grow(w.colorRows[c], rows);
    }
    w.sharedColor.assign(nx, 0.f);
  }
  if (withSkin) {
    Grow(w.bones, n);
    Grow(w.boneRows, rows);
    w.sharedBones.assign(nx, PointBoneWeight{});
  }
  float* colorBase[4] = {nullptr, nullptr, nullptr, nullptr};
  if (withColor) {
    for (int c = 0; c < 4; ++c) colorBase[c] = w.color[c].data();
  }

  const float* cx = w.coord[0].data();
  const float* cy = w.coord[1].data();
  const float* cz = w.coord[2].data();
  for (size_t p = 0; p < points.size(); ++p) {
    const MetaballPointInfo& ball = points[p];
    int lo[3], hi[3];
    bool valid = true;
    for (int a = 0; a < 3 && valid; ++a) {
      valid = WindowBound(std::floor((ball.center[a] - center[a] - ball.radius) / cellSize), grid.half[a], 0,
                          grid.res[a], lo[a]) &&
              WindowBound(std::ceil((ball.center[a] - center[a] + ball.radius) / cellSize), grid.half[a], -1,
                          grid.res[a] - 1, hi[a]);
    }
    if (!valid) continue;
    // Beyond this squared distance (with margin for rounding) the ball adds nothing.
    const bool clip = ball.radius > 0.f && std::isfinite(ball.radius);
    const double reach2 = static_cast<double>(ball.radius) * ball.radius * (1.0 + 1e-4);
    RowKernel k{cx, ball.center.x, 0.f, 0.f, ball.radius, ball.density, ball.baseColor};
    for (int z = lo[2]; z <= hi[2]; ++z) {
      const float dz = cz[z] - ball.center.z;
      k.dz2 = dz * dz;
      for (int y = lo[1]; y <= hi[1]; ++y) {
        const float dy = cy[y] - ball.center.y;
        k.dy2 = dy * dy;
        int x0 = lo[0], x1 = hi[0];
        if (clip) {
          const double rest = reach2 - static_cast<double>(dy) * dy - static_cast<double>(dz) * dz;
          if (rest < 0.0) continue;
          const double half = std::sqrt(rest);
          const double from = std::ceil((ball.center.x - half - grid.origin.x) / cellSize) - 1.0;
          const double to = std::floor((ball.center.x + half - grid.origin.x) / cellSize) + 1.0;
          x0 = std::max(x0, static_cast<int>(std::clamp(from, -1.0, static_cast<double>(nx))));
          x1 = std::min(x1, static_cast<int>(std::clamp(to, -1.0, static_cast<double>(nx))));
          if (x0 > x1) continue;
        }
        const size_t r = y + static_cast<size_t>(ny) * z;
        float* prow = w.power.data() + r * nx;
        if (!w.touched[r]) {
          w.touched[r] = 1;
          std::fill(prow, prow + nx, 0.f);
          if (withColor) {
            for (int c = 0; c < 4; ++c) std::fill(colorBase[c] + r * nx, colorBase[c] + (r + 1) * nx, 0.f);
          }
          if (withSkin) std::fill(w.bones.data() + r * nx, w.bones.data() + (r + 1) * nx, PointBoneWeight{});
        }
        if (withSkin) {
          // Scalar path: every positive power also updates the point's two strongest balls.
          PointBoneWeight* brow = w.bones.data() + r * nx;
          for (int x = x0; x <= x1; ++x) {
            const float power = k.PowerAt(x);
            prow[x] += power;
            if (power > 0.f) {
              metaball_detail::AddBoneWeight(brow[x], power, static_cast<int32_t>(p));
              if (withColor) {
                colorBase[0][r * nx + x] += ball.baseColor.x * power;
                colorBase[1][r * nx + x] += ball.baseColor.y * power;
                colorBase[2][r * nx + x] += ball.baseColor.z * power;
                colorBase[3][r * nx + x] += power;
              }
            }
          }
        } else if (withColor) {
          float* col[4] = {colorBase[0] + r * nx, colorBase[1] + r * nx, colorBase[2] + r * nx,
                           colorBase[3] + r * nx};
          k.AddWithColor(prow, col, x0, x1);
        } else {
          k.Add(prow, x0, x1);
        }
      }
    }
  }

  for (size_t r = 0; r < rows; ++r) {
    w.powerRows[r] = w.touched[r] ? w.power.data() + r * nx : w.sharedPower.data();
    if (withColor) {
      for (int c = 0; c < 4; ++c) w.colorRows[c][r] = w.touched[r] ? colorBase[c] + r * nx : w.sharedColor.data();
    }
    if (withSkin) w.boneRows[r] = w.touched[r] ? w.bones.data() + r * nx : w.sharedBones.data();
  }

  metaball_detail::SurfaceInput in;
  in.nx = nx;
  in.ny = ny;
  in.nz = nz;
  in.grid = &grid;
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
