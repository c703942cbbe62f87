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

// SSE2 has no 32-bit integer min, max or blend.
inline __m128i Select32(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}
inline __m128i Max32(__m128i a, __m128i b) { return Select32(_mm_cmpgt_epi32(a, b), a, b); }
inline __m128i Min32(__m128i a, __m128i b) { return Select32(_mm_cmplt_epi32(a, b), a, b); }

// The x spans of four rows from y, worked out together: the rows' loops then start from spans
// that are ready, instead of each waiting for its own square root. Rows past the job's last row,
// or beyond the reach, get an empty span. The same arithmetic as PowerRowSpan, lane by lane.
void RowSpans4(const PowerLayerJob& j, int y, int* x0, int* x1, float* dy2out) {
  const __m128 dy = _mm_sub_ps(_mm_loadu_ps(j.coordY + y), _mm_set1_ps(j.cy));
  const __m128 dy2 = _mm_mul_ps(dy, dy);
  _mm_storeu_ps(dy2out, dy2);
  const __m128i rowIdx = _mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 1, 2, 3));
  __m128i live = _mm_cmplt_epi32(rowIdx, _mm_set1_epi32(j.y1 + 1));
  __m128i lo = _mm_set1_epi32(j.x0), hi = _mm_set1_epi32(j.x1);
  if (j.clip) {
    const __m128 rest = _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(j.reach2), dy2), _mm_set1_ps(j.dz2));
    const __m128 zero = _mm_setzero_ps();
    live = _mm_and_si128(live, _mm_castps_si128(_mm_cmpge_ps(rest, zero)));
    const __m128 half = _mm_sqrt_ps(_mm_max_ps(rest, zero));
    const __m128 invCell = _mm_set1_ps(j.invCell), c = _mm_set1_ps(j.cx), origin = _mm_set1_ps(j.originX);
    const float fixed = (j.cx < 0.f ? -j.cx : j.cx) + (j.originX < 0.f ? -j.originX : j.originX);
    const __m128 size = _mm_add_ps(_mm_set1_ps(fixed), half);
    const __m128 margin = _mm_add_ps(_mm_set1_ps(0.25f), _mm_mul_ps(_mm_mul_ps(size, invCell), _mm_set1_ps(2e-6f)));
    const __m128 top = _mm_set1_ps(static_cast<float>(j.nx)), bottom = _mm_set1_ps(-1.f);
    __m128 from = _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(_mm_sub_ps(c, half), origin), invCell), margin);
    __m128 to = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_add_ps(c, half), origin), invCell), margin);
    from = _mm_max_ps(_mm_min_ps(from, top), bottom);
    to = _mm_max_ps(_mm_min_ps(to, top), bottom);
    lo = Max32(lo, _mm_cvttps_epi32(from));
    hi = Min32(hi, _mm_cvttps_epi32(to));
  }
  // An empty span is x1 < x0.
  hi = Select32(live, hi, _mm_sub_epi32(lo, _mm_set1_epi32(1)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(x0), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(x1), hi);
}

void AddBallToLayer4(const PowerLayerJob& j) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 cr = _mm_set1_ps(j.color[0]), cg = _mm_set1_ps(j.color[1]), cb = _mm_set1_ps(j.color[2]);
  alignas(16) int spanLo[4], spanHi[4];
  alignas(16) float spanDy2[4];
  for (int y4 = j.y0; y4 <= j.y1; y4 += 4) {
    RowSpans4(j, y4, spanLo, spanHi, spanDy2);
    const int rowsHere = j.y1 - y4 + 1 < 4 ? j.y1 - y4 + 1 : 4;
    for (int r = 0; r < rowsHere; ++r) {
      const int y = y4 + r, x0 = spanLo[r], x1 = spanHi[r];
      const float dy2 = spanDy2[r];
      if (x0 > x1) continue;
      float* p = j.rows[y];
      if (!j.colorRows[0]) {
        for (int x = x0; x <= x1; x += 4) AddTo(p + x, Power4(j, dy2, x, x1));
        continue;
      }
      float* red = j.colorRows[0][y];
      float* g = j.colorRows[1][y];
      float* b = j.colorRows[2][y];
      float* w = j.colorRows[3] ? j.colorRows[3][y] : nullptr;
      for (int x = x0; x <= x1; x += 4) {
        const __m128 pw = Power4(j, dy2, x, x1);
        AddTo(p + x, pw);
        // Colours take only positive power; adding +0 elsewhere leaves a sum unchanged.
        const __m128 pos = _mm_cmpgt_ps(pw, zero);
        AddTo(red + x, _mm_and_ps(pos, _mm_mul_ps(cr, pw)));
        AddTo(g + x, _mm_and_ps(pos, _mm_mul_ps(cg, pw)));
        AddTo(b + x, _mm_and_ps(pos, _mm_mul_ps(cb, pw)));
        if (w) AddTo(w + x, _mm_and_ps(pos, pw));
      }
    }
  }
}

constexpr PowerKernel kFourWide{"four-wide", 4, AddBallToLayer4};

}  // namespace

extern const PowerKernel* const kFourWidePowerKernel = &kFourWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const PowerKernel* const kFourWidePowerKernel = nullptr;
}  // namespace metaball_detail

#endif
