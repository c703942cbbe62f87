// The eight-wide power kernel (AVX2). Only this file is compiled for AVX2; the build uses it only
// on processors that report AVX2 (see metaball_power_kernel.cpp).
#include "metaball/core/metaball_power_kernel.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace metaball_detail {

namespace {

// One ball's constants for the point loop, held in registers: the loop's stores into the field
// rows could otherwise alias the job, and every group would load them again.
struct BallLanes {
  __m256 cx, dz2, radius, density, color[3];
  explicit BallLanes(const PowerLayerJob& j)
      : cx(_mm256_set1_ps(j.cx)),
        dz2(_mm256_set1_ps(j.dz2)),
        radius(_mm256_set1_ps(j.radius)),
        density(_mm256_set1_ps(j.density)),
        color{_mm256_set1_ps(j.color[0]), _mm256_set1_ps(j.color[1]), _mm256_set1_ps(j.color[2])} {}
};

// Power of eight points from x (coordinates px); lanes from `end` on give +0. kSigned as for
// AddBall8 below: without it d is never a NaN (a finite radius above zero), so d <= 1 alone picks
// the lanes with power, and where (1 - d)^2 is 0 the product with the density is +-0 as well.
template <bool kSigned>
inline __m256 Power8(const BallLanes& b, __m256 px, __m256 dy2, int x, __m256i end) {
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(end, idx));
  const __m256 dx = _mm256_sub_ps(px, b.cx);
  const __m256 q = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), dy2), b.dz2);
  const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(q), b.radius);
  const __m256 om = _mm256_sub_ps(one, d);
  const __m256 s = _mm256_mul_ps(om, om);
  if (!kSigned)
    return _mm256_and_ps(_mm256_and_ps(live, _mm256_cmp_ps(d, one, _CMP_LE_OQ)), _mm256_mul_ps(s, b.density));
  const __m256 keep =
      _mm256_and_ps(live, _mm256_andnot_ps(_mm256_cmp_ps(d, one, _CMP_GT_OQ), _mm256_cmp_ps(s, zero, _CMP_GT_OQ)));
  return _mm256_and_ps(keep, _mm256_mul_ps(s, b.density));
}

inline void AddTo(float* p, __m256 v) { _mm256_storeu_ps(p, _mm256_add_ps(_mm256_loadu_ps(p), v)); }

// The x spans of eight rows from y, worked out together: the rows' loops then start from spans
// that are ready, instead of each waiting for its own square root. Rows past the job's last row,
// or beyond the reach, get an empty span. The same arithmetic as PowerRowSpan, lane by lane.
__attribute__((always_inline)) inline void RowSpans8(const PowerLayerJob& j, int y, int* x0, int* x1, float* dy2out) {
  const __m256 dy = _mm256_sub_ps(_mm256_loadu_ps(j.coordY + y), _mm256_set1_ps(j.cy));
  const __m256 dy2 = _mm256_mul_ps(dy, dy);
  _mm256_storeu_ps(dy2out, dy2);
  const __m256i rowIdx = _mm256_add_epi32(_mm256_set1_epi32(y), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256i inJob = _mm256_cmpgt_epi32(_mm256_set1_epi32(j.y1 + 1), rowIdx);
  __m256i lo = _mm256_set1_epi32(j.x0), hi = _mm256_set1_epi32(j.x1);
  __m256i live = inJob;
  if (j.clip) {
    const __m256 rest = _mm256_sub_ps(_mm256_sub_ps(_mm256_set1_ps(j.reach2), dy2), _mm256_set1_ps(j.dz2));
    const __m256 zero = _mm256_setzero_ps();
    live = _mm256_and_si256(live, _mm256_castps_si256(_mm256_cmp_ps(rest, zero, _CMP_GE_OQ)));
    const __m256 half = _mm256_sqrt_ps(_mm256_max_ps(rest, zero));
    const __m256 invCell = _mm256_set1_ps(j.invCell), c = _mm256_set1_ps(j.cx), origin = _mm256_set1_ps(j.originX);
    const float fixed = (j.cx < 0.f ? -j.cx : j.cx) + (j.originX < 0.f ? -j.originX : j.originX);
    const __m256 size = _mm256_add_ps(_mm256_set1_ps(fixed), half);
    const __m256 margin =
        _mm256_add_ps(_mm256_set1_ps(0.25f), _mm256_mul_ps(_mm256_mul_ps(size, invCell), _mm256_set1_ps(2e-6f)));
    const __m256 top = _mm256_set1_ps(static_cast<float>(j.nx)), bottom = _mm256_set1_ps(-1.f);
    __m256 from = _mm256_sub_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_sub_ps(c, half), origin), invCell), margin);
    __m256 to = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(c, half), origin), invCell), margin);
    from = _mm256_max_ps(_mm256_min_ps(from, top), bottom);
    to = _mm256_max_ps(_mm256_min_ps(to, top), bottom);
    lo = _mm256_max_epi32(lo, _mm256_cvttps_epi32(from));
    hi = _mm256_min_epi32(hi, _mm256_cvttps_epi32(to));
  }
  // An empty span is x1 < x0.
  hi = _mm256_blendv_epi8(_mm256_sub_epi32(lo, _mm256_set1_epi32(1)), hi, live);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(x0), lo);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(x1), hi);
}

// kSigned: the ball's power may be below zero or not finite, or its colour not finite, so a colour
// channel takes c x power only where the power is positive. Otherwise (a finite radius above zero,
// a finite density >= 0, finite colours) the power is +0, -0 or positive, c x power is +-0 where
// it is not positive, and adding +-0 leaves a sum (never -0: it starts at +0) as it is, so the
// mask can go.
template <bool kColor, bool kWeight, bool kSigned>
void AddBall8(const PowerLayerJob& j) {
  const BallLanes b(j);
  const float* coordX = j.coordX;
  alignas(32) int spanLo[8], spanHi[8];
  alignas(32) float spanDy2[8];
  for (int y8 = j.y0; y8 <= j.y1; y8 += 8) {
    RowSpans8(j, y8, spanLo, spanHi, spanDy2);
    const int rowsHere = j.y1 - y8 + 1 < 8 ? j.y1 - y8 + 1 : 8;
    for (int r = 0; r < rowsHere; ++r) {
      const int y = y8 + r, x0 = spanLo[r], x1 = spanHi[r];
      if (x0 > x1) continue;
      const __m256 dy2 = _mm256_set1_ps(spanDy2[r]);
      const __m256i end = _mm256_set1_epi32(x1 + 1);
      float* p = j.rows[y];
      float* red = kColor ? j.colorRows[0][y] : nullptr;
      float* green = kColor ? j.colorRows[1][y] : nullptr;
      float* blue = kColor ? j.colorRows[2][y] : nullptr;
      float* weight = kWeight ? j.colorRows[3][y] : nullptr;
      for (int x = x0; x <= x1; x += 8) {
        const __m256 pw = Power8<kSigned>(b, _mm256_loadu_ps(coordX + x), dy2, x, end);
        AddTo(p + x, pw);
        if (kColor) {
          // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
          const __m256 pos = kSigned ? _mm256_cmp_ps(pw, _mm256_setzero_ps(), _CMP_GT_OQ) : _mm256_setzero_ps();
          const __m256 cr = _mm256_mul_ps(b.color[0], pw), cg = _mm256_mul_ps(b.color[1], pw),
                       cb = _mm256_mul_ps(b.color[2], pw);
          AddTo(red + x, kSigned ? _mm256_and_ps(pos, cr) : cr);
          AddTo(green + x, kSigned ? _mm256_and_ps(pos, cg) : cg);
          AddTo(blue + x, kSigned ? _mm256_and_ps(pos, cb) : cb);
          if (kWeight) AddTo(weight + x, kSigned ? _mm256_and_ps(pos, pw) : pw);
        }
      }
    }
  }
}

void AddBallToLayer8(const PowerLayerJob& j) {
  const bool plain = j.plain;
  if (!j.colorRows[0]) {
    if (plain) {
      AddBall8<false, false, false>(j);
    } else {
      AddBall8<false, false, true>(j);
    }
  } else if (j.colorRows[3]) {
    if (plain) {
      AddBall8<true, true, false>(j);
    } else {
      AddBall8<true, true, true>(j);
    }
  } else if (plain) {
    AddBall8<true, false, false>(j);
  } else {
    AddBall8<true, false, true>(j);
  }
}

constexpr PowerKernel kEightWide{"eight-wide", 8, AddBallToLayer8};

}  // namespace

extern const PowerKernel* const kEightWidePowerKernel = &kEightWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const PowerKernel* const kEightWidePowerKernel = nullptr;
}  // namespace metaball_detail

#endif
