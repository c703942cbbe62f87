// The four-wide power kernel (SSE2), for x86 processors without AVX2.
#include "metaball/core/metaball_power_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace metaball_detail {

namespace {

// Power of four points from x; lanes past x1 give +0.
inline __m128 Power4(const PowerLayerJob& j, float dy2, int x, int x1) {
  const __m128 one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128i idx = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
  const __m128 live = _mm_castsi128_ps(_mm_cmplt_epi32(idx, _mm_set1_epi32(x1 + 1)));
  const __m128 dx = _mm_sub_ps(_mm_loadu_ps(j.coordX + x), _mm_set1_ps(j.cx));
  const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(dy2)), _mm_set1_ps(j.dz2));
  const __m128 d = _mm_div_ps(_mm_sqrt_ps(q), _mm_set1_ps(j.radius));
  const __m128 om = _mm_sub_ps(one, d);
  const __m128 s = _mm_mul_ps(om, om);
  const __m128 keep = _mm_and_ps(live, _mm_andnot_ps(_mm_cmpgt_ps(d, one), _mm_cmpgt_ps(s, zero)));
  return _mm_and_ps(keep, _mm_mul_ps(s, _mm_set1_ps(j.density)));
}

inline void AddTo(float* p, __m128 v) { _mm_storeu_ps(p, _mm_add_ps(_mm_loadu_ps(p), v)); }

void AddBallToLayer4(const PowerLayerJob& j) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 cr = _mm_set1_ps(j.color[0]), cg = _mm_set1_ps(j.color[1]), cb = _mm_set1_ps(j.color[2]);
  for (int y = j.y0; y <= j.y1; ++y) {
    const float dy = j.coordY[y] - j.cy;
    const float dy2 = dy * dy;
    int x0, x1;
    if (!PowerRowSpan(j, dy2, x0, x1)) continue;
    float* p = j.rows[y];
    if (!j.colorRows[0]) {
      for (int x = x0; x <= x1; x += 4) AddTo(p + x, Power4(j, dy2, x, x1));
      continue;
    }
    float* r = j.colorRows[0][y];
    float* g = j.colorRows[1][y];
    float* b = j.colorRows[2][y];
    float* w = j.colorRows[3][y];
    for (int x = x0; x <= x1; x += 4) {
      const __m128 pw = Power4(j, dy2, x, x1);
      AddTo(p + x, pw);
      // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
      const __m128 pos = _mm_cmpgt_ps(pw, zero);
      AddTo(r + x, _mm_and_ps(pos, _mm_mul_ps(cr, pw)));
      AddTo(g + x, _mm_and_ps(pos, _mm_mul_ps(cg, pw)));
      AddTo(b + x, _mm_and_ps(pos, _mm_mul_ps(cb, pw)));
      AddTo(w + x, _mm_and_ps(pos, pw));
    }
  }
}

constexpr PowerKernel kFourWide{"four-wide", AddBallToLayer4};

}  // namespace

extern const PowerKernel* const kFourWidePowerKernel = &kFourWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const PowerKernel* const kFourWidePowerKernel = nullptr;
}  // namespace metaball_detail

#endif
