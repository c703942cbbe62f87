// The eight-wide power kernel (AVX2). Only this file is compiled for AVX2; the build uses it only
// on processors that report AVX2 (see metaball_power_kernel.cpp).
#include "metaball/core/metaball_power_kernel.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace metaball_detail {

namespace {

// Power of eight points from x; lanes past x1 give +0.
inline __m256 Power8(const PowerLayerJob& j, float dy2, int x, int x1) {
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256i idx = _mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  const __m256 live = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(x1 + 1), idx));
  const __m256 dx = _mm256_sub_ps(_mm256_loadu_ps(j.coordX + x), _mm256_set1_ps(j.cx));
  const __m256 q = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_set1_ps(dy2)), _mm256_set1_ps(j.dz2));
  const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(q), _mm256_set1_ps(j.radius));
  const __m256 om = _mm256_sub_ps(one, d);
  const __m256 s = _mm256_mul_ps(om, om);
  const __m256 keep =
      _mm256_and_ps(live, _mm256_andnot_ps(_mm256_cmp_ps(d, one, _CMP_GT_OQ), _mm256_cmp_ps(s, zero, _CMP_GT_OQ)));
  return _mm256_and_ps(keep, _mm256_mul_ps(s, _mm256_set1_ps(j.density)));
}

inline void AddTo(float* p, __m256 v) { _mm256_storeu_ps(p, _mm256_add_ps(_mm256_loadu_ps(p), v)); }

// The x spans of eight rows from y, worked out together: the rows' loops then start from spans
// that are ready, instead of each waiting for its own square root. Rows past the job's last row,
// or beyond the reach, get an empty span. The same arithmetic as PowerRowSpan, lane by lane.
void RowSpans8(const PowerLayerJob& j, int y, int* x0, int* x1, float* dy2out) {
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

void AddBallToLayer8(const PowerLayerJob& j) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 cr = _mm256_set1_ps(j.color[0]), cg = _mm256_set1_ps(j.color[1]), cb = _mm256_set1_ps(j.color[2]);
  alignas(32) int spanLo[8], spanHi[8];
  alignas(32) float spanDy2[8];
  for (int y8 = j.y0; y8 <= j.y1; y8 += 8) {
    RowSpans8(j, y8, spanLo, spanHi, spanDy2);
    const int rowsHere = j.y1 - y8 + 1 < 8 ? j.y1 - y8 + 1 : 8;
    for (int r = 0; r < rowsHere; ++r) {
      const int y = y8 + r, x0 = spanLo[r], x1 = spanHi[r];
      const float dy2 = spanDy2[r];
      if (x0 > x1) continue;
      float* p = j.rows[y];
      if (!j.colorRows[0]) {
        for (int x = x0; x <= x1; x += 8) AddTo(p + x, Power8(j, dy2, x, x1));
        continue;
      }
      float* red = j.colorRows[0][y];
      float* g = j.colorRows[1][y];
      float* b = j.colorRows[2][y];
      float* w = j.colorRows[3][y];
      for (int x = x0; x <= x1; x += 8) {
        const __m256 pw = Power8(j, dy2, x, x1);
        AddTo(p + x, pw);
        // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
        const __m256 pos = _mm256_cmp_ps(pw, zero, _CMP_GT_OQ);
        AddTo(red + x, _mm256_and_ps(pos, _mm256_mul_ps(cr, pw)));
        AddTo(g + x, _mm256_and_ps(pos, _mm256_mul_ps(cg, pw)));
        AddTo(b + x, _mm256_and_ps(pos, _mm256_mul_ps(cb, pw)));
        AddTo(w + x, _mm256_and_ps(pos, pw));
      }
    }
  }
}

constexpr PowerKernel kEightWide{"eight-wide", AddBallToLayer8};

}  // namespace

extern const PowerKernel* const kEightWidePowerKernel = &kEightWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const PowerKernel* const kEightWidePowerKernel = nullptr;
}  // namespace metaball_detail

#endif
