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
  const __m256 keep = _mm256_and_ps(
      live, _mm256_andnot_ps(_mm256_cmp_ps(d, one, _CMP_GT_OQ), _mm256_cmp_ps(s, zero, _CMP_GT_OQ)));
  return _mm256_and_ps(keep, _mm256_mul_ps(s, _mm256_set1_ps(j.density)));
}

inline void AddTo(float* p, __m256 v) { _mm256_storeu_ps(p, _mm256_add_ps(_mm256_loadu_ps(p), v)); }

void AddBallToLayer8(const PowerLayerJob& j) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 cr = _mm256_set1_ps(j.color[0]), cg = _mm256_set1_ps(j.color[1]), cb = _mm256_set1_ps(j.color[2]);
  for (int y = j.y0; y <= j.y1; ++y) {
    const float dy = j.coordY[y] - j.cy;
    const float dy2 = dy * dy;
    int x0, x1;
    if (!PowerRowSpan(j, dy2, x0, x1)) continue;
    float* p = j.rows[y];
    if (!j.colorRows[0]) {
      for (int x = x0; x <= x1; x += 8) AddTo(p + x, Power8(j, dy2, x, x1));
      continue;
    }
    float* r = j.colorRows[0][y];
    float* g = j.colorRows[1][y];
    float* b = j.colorRows[2][y];
    float* w = j.colorRows[3][y];
    for (int x = x0; x <= x1; x += 8) {
      const __m256 pw = Power8(j, dy2, x, x1);
      AddTo(p + x, pw);
      // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
      const __m256 pos = _mm256_cmp_ps(pw, zero, _CMP_GT_OQ);
      AddTo(r + x, _mm256_and_ps(pos, _mm256_mul_ps(cr, pw)));
      AddTo(g + x, _mm256_and_ps(pos, _mm256_mul_ps(cg, pw)));
      AddTo(b + x, _mm256_and_ps(pos, _mm256_mul_ps(cb, pw)));
      AddTo(w + x, _mm256_and_ps(pos, pw));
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
