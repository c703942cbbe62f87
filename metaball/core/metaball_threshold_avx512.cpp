// The sixteen-wide threshold pass (AVX-512): the comparisons of the four-wide pass in
// metaball_surface.cpp, sixteen points at a time into mask registers. A row's last group is
// masked, so a short row is one group and no point is handled one at a time.
#include "metaball/core/metaball_threshold.h"

#if defined(__AVX512F__)
#include "metaball/core/metaball_avx512.h"

namespace metaball_detail {

namespace {

template <bool kCopy>
void ThresholdRow16Copying(float* p, int nx, float T, float lift, uint64_t* bits, float* before) {
  const __m512 tv = _mm512_set1_ps(T), liftv = _mm512_set1_ps(lift), rv = _mm512_set1_ps(T + lift);
  for (int w0 = 0; w0 < nx; w0 += 64) {
    const int end = nx < w0 + 64 ? nx : w0 + 64;
    uint64_t word = 0;
    for (int x = w0; x < end; x += 16) {
      const __mmask16 live = end - x >= 16 ? __mmask16(0xffff) : __mmask16((1u << (end - x)) - 1u);
      const __m512 v = _mm512_maskz_loadu_ps(live, p + x);
      if (kCopy) _mm512_mask_storeu_ps(before + x, live, v);
      const __mmask16 in = _mm512_mask_cmp_ps_mask(live, tv, v, _CMP_LE_OQ);
      const __mmask16 near = _mm512_mask_cmp_ps_mask(in, _mm512_sub_ps(v, tv), liftv, _CMP_LT_OQ);
      if (near) _mm512_mask_storeu_ps(p + x, near, rv);
      word |= static_cast<uint64_t>(in) << (x - w0);
    }
    bits[w0 >> 6] = word;
  }
}

void ThresholdRow16(float* p, int nx, float T, float lift, uint64_t* bits, float* before) {
  if (before) {
    ThresholdRow16Copying<true>(p, nx, T, lift, bits, before);
  } else {
    ThresholdRow16Copying<false>(p, nx, T, lift, bits, before);
  }
}

}  // namespace

extern const ThresholdRowPass kSixteenWideThresholdRow = ThresholdRow16;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const ThresholdRowPass kSixteenWideThresholdRow = nullptr;
}  // namespace metaball_detail

#endif
