// Four vertices per step: their edge-end records are turned into one register per quantity, the
// candidates merged and ranked with masks instead of branches, and the results turned back. The
// eight- and sixteen-wide merges (metaball_bone_merge_avx2.cpp, metaball_bone_merge_avx512.cpp) take
// the same steps.
#include "metaball/core/metaball_bone_merge.h"

#include <cstddef>

#include "metaball/core/metaball_power_kernel.h"
#include "metaball/core/metaball_surface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace metaball_detail {

// The layouts the wide merges read and write.
static_assert(sizeof(PointBoneWeight) == 16 && offsetof(PointBoneWeight, bone) == 8, "record: w0 w1 b0 b1");
static_assert(sizeof(engine::BoneWeight) == 16 && offsetof(engine::BoneWeight, weight0) == 8,
              "skin weight: b0 b1 w0 w1");

#if defined(__SSE2__)
namespace {

inline __m128 Select(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }

// A candidate of four vertices: weight, ball (as bits in a float register) and whether it is listed.
struct Candidate {
  __m128 weight, bone, listed;
};

inline Candidate Select(__m128 m, const Candidate& a, const Candidate& b) {
  return {Select(m, a.weight, b.weight), Select(m, a.bone, b.bone), Select(m, a.listed, b.listed)};
}

// Where a ranks before b: listed, and b not listed, or stronger, or as strong with a lower ball.
inline __m128 Better(const Candidate& a, const Candidate& b) {
  const __m128 lowerBone = _mm_castsi128_ps(_mm_cmplt_epi32(_mm_castps_si128(a.bone), _mm_castps_si128(b.bone)));
  const __m128 ahead =
      _mm_or_ps(_mm_cmpgt_ps(a.weight, b.weight), _mm_and_ps(_mm_cmpeq_ps(a.weight, b.weight), lowerBone));
  return _mm_and_ps(a.listed, _mm_or_ps(_mm_andnot_ps(b.listed, _mm_castsi128_ps(_mm_set1_epi32(-1))), ahead));
}

void MergeFour(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t,
               engine::BoneWeight* out) {
  // Rows w0 w1 b0 b1 of the four records of each end, turned into one register per quantity.
  __m128 aw0 = _mm_loadu_ps(a[0]->weight), aw1 = _mm_loadu_ps(a[1]->weight), ab0 = _mm_loadu_ps(a[2]->weight),
         ab1 = _mm_loadu_ps(a[3]->weight);
  _MM_TRANSPOSE4_PS(aw0, aw1, ab0, ab1);
  __m128 bw0 = _mm_loadu_ps(b[0]->weight), bw1 = _mm_loadu_ps(b[1]->weight), bb0 = _mm_loadu_ps(b[2]->weight),
         bb1 = _mm_loadu_ps(b[3]->weight);
  _MM_TRANSPOSE4_PS(bw0, bw1, bb0, bb1);
  const __m128 zero = _mm_setzero_ps();
  const __m128 tb = _mm_loadu_ps(t), ta = _mm_sub_ps(_mm_set1_ps(1.f), tb);
  Candidate c[4] = {{_mm_mul_ps(ta, aw0), ab0, zero},
                    {_mm_mul_ps(ta, aw1), ab1, zero},
                    {_mm_mul_ps(tb, bw0), bb0, zero},
                    {_mm_mul_ps(tb, bw1), bb1, zero}};
  const __m128 raw[4] = {aw0, aw1, bw0, bw1};
  for (int k = 0; k < 4; ++k) c[k].listed = _mm_and_ps(_mm_cmpgt_ps(raw[k], zero), _mm_cmpgt_ps(c[k].weight, zero));
  // A candidate naming a listed ball is added to it; listed entries name different balls.
  for (int j = 1; j < 4; ++j) {
    __m128 merged = zero;
    for (int i = 0; i < j; ++i) {
      const __m128 sameBall =
          _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castps_si128(c[i].bone), _mm_castps_si128(c[j].bone)));
      const __m128 same = _mm_and_ps(_mm_and_ps(c[i].listed, c[j].listed), sameBall);
      c[i].weight = Select(same, _mm_add_ps(c[i].weight, c[j].weight), c[i].weight);
      merged = _mm_or_ps(merged, same);
    }
    c[j].listed = _mm_andnot_ps(merged, c[j].listed);
  }
  // The strongest by pairs, then the runner-up: the loser of the winner's pair or the other winner.
  const __m128 first01 = Better(c[1], c[0]), first23 = Better(c[3], c[2]);
  const Candidate win01 = Select(first01, c[1], c[0]), lose01 = Select(first01, c[0], c[1]);
  const Candidate win23 = Select(first23, c[3], c[2]), lose23 = Select(first23, c[2], c[3]);
  const __m128 from23 = Better(win23, win01);
  const Candidate first = Select(from23, win23, win01);
  const Candidate other = Select(from23, win01, win23), runnerUp = Select(from23, lose23, lose01);
  const Candidate second = Select(Better(runnerUp, other), runnerUp, other);
  const __m128 w1 = _mm_and_ps(second.listed, second.weight);
  const __m128 sum = _mm_add_ps(first.weight, w1);
  __m128 bone0 = _mm_and_ps(first.listed, first.bone);
  __m128 bone1 = _mm_and_ps(second.listed, second.bone);
  __m128 weight0 = _mm_and_ps(first.listed, _mm_div_ps(first.weight, sum));
  __m128 weight1 = _mm_and_ps(second.listed, _mm_div_ps(w1, sum));
  _MM_TRANSPOSE4_PS(bone0, bone1, weight0, weight1);
  float* o = reinterpret_cast<float*>(out);
  _mm_storeu_ps(o, bone0);
  _mm_storeu_ps(o + 4, bone1);
  _mm_storeu_ps(o + 8, weight0);
  _mm_storeu_ps(o + 12, weight1);
}

}  // namespace
#endif

void MergeBoneWeightsBatch(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, int n,
                           engine::BoneWeight* out) {
  int i = 0;
  if (kSixteenWideBoneMerge && ActivePowerKernel().width >= 16) i = kSixteenWideBoneMerge(a, b, t, n, out);
  if (kEightWideBoneMerge && EightWidePassesActive()) {
    i += kEightWideBoneMerge(a + i, b + i, t + i, n - i, out + i);
  }
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) MergeFour(a + i, b + i, t + i, out + i);
#endif
  for (; i < n; ++i) out[i] = MergeBoneWeights(*a[i], *b[i], t[i]);
}

}  // namespace metaball_detail
