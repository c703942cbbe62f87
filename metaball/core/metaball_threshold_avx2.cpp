// The eight-wide threshold pass (AVX2): the comparisons of the four-wide pass in
// metaball_surface.cpp, eight points at a time.
#include "metaball/core/metaball_threshold.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace metaball_detail {

namespace {

// kCopy is fixed at compile time, so rows without a copy carry no test for it in the loop.
template <bool kCopy>
void ThresholdRow8Copying(float* p, int nx, float T, float lift, uint64_t* bits, float* before) {
  const float raised = T + lift;
  const __m256 tv = _mm256_set1_ps(T), liftv = _mm256_set1_ps(lift), rv = _mm256_set1_ps(raised);
  for (int w0 = 0; w0 < nx; w0 += 64) {
    const int end = nx < w0 + 64 ? nx : w0 + 64;
    uint64_t word = 0;
    int x = w0;
    for (; x + 8 <= end; x += 8) {
      const __m256 v = _mm256_loadu_ps(p + x);
      if (kCopy) _mm256_storeu_ps(before + x, v);
      // An ordered comparison: a NaN counts as outside, as it does in the scalar test below.
      const __m256 in = _mm256_cmp_ps(tv, v, _CMP_LE_OQ);
      // The mask with `in` is needed because outside values also differ by less than lift: with T
      // = 1 and lift = 0.001, 1.0004 becomes 1.001 but 0.9996 stays.
      const __m256 near = _mm256_and_ps(in, _mm256_cmp_ps(_mm256_sub_ps(v, tv), liftv, _CMP_LT_OQ));
      if (_mm256_movemask_ps(near)) _mm256_storeu_ps(p + x, _mm256_blendv_ps(v, rv, near));
      word |= static_cast<uint64_t>(_mm256_movemask_ps(in)) << (x - w0);
    }
    // Takes what is left after the groups of eight: with nx = 70, points 64 to 69 become bits 0 to
    // 5 of the second word.
    for (; x < end; ++x) {
      if (kCopy) before[x] = p[x];
      const bool inside = T <= p[x];
      if (inside && p[x] - T < lift) p[x] = raised;
      word |= static_cast<uint64_t>(inside) << (x - w0);
    }
    // Bits past the row's end stay zero.
    bits[w0 >> 6] = word;
  }
}

void ThresholdRow8(float* p, int nx, float T, float lift, uint64_t* bits, float* before) {
  if (before) {
    ThresholdRow8Copying<true>(p, nx, T, lift, bits, before);
  } else {
    ThresholdRow8Copying<false>(p, nx, T, lift, bits, before);
  }
}

}  // namespace

extern const ThresholdRowPass kEightWideThresholdRow = ThresholdRow8;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const ThresholdRowPass kEightWideThresholdRow = nullptr;
}  // namespace metaball_detail

#endif
