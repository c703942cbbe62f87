// The eight-wide skin weight merge (AVX2): the same steps, lane by lane, as the four-wide one in
// metaball_bone_merge.cpp.
#include "metaball/core/metaball_bone_merge.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace metaball_detail {

namespace {

// A candidate of eight vertices: weight, ball (as bits in a float register) and whether it is listed.
struct Candidate {
  __m256 weight, bone, listed;
};

inline Candidate Select(__m256 m, const Candidate& a, const Candidate& b) {
  return {_mm256_blendv_ps(b.weight, a.weight, m), _mm256_blendv_ps(b.bone, a.bone, m),
          _mm256_blendv_ps(b.listed, a.listed, m)};
}

// Where a ranks before b: listed, and b not listed, or stronger, or as strong with a lower ball.
inline __m256 Better(const Candidate& a, const Candidate& b) {
  const __m256 lowerBone =
      _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_castps_si256(b.bone), _mm256_castps_si256(a.bone)));
  const __m256 ahead = _mm256_or_ps(_mm256_cmp_ps(a.weight, b.weight, _CMP_GT_OQ),
                                    _mm256_and_ps(_mm256_cmp_ps(a.weight, b.weight, _CMP_EQ_OQ), lowerBone));
  const __m256 all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  return _mm256_and_ps(a.listed, _mm256_or_ps(_mm256_andnot_ps(b.listed, all), ahead));
}

// Four rows of four values, vertex k's in row k (low half) and vertex k + 4's (high half), turned
// into one register per value and back.
inline void Transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
  const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
  r0 = _mm256_shuffle_ps(t0, t2, 0x44);
  r1 = _mm256_shuffle_ps(t0, t2, 0xEE);
  r2 = _mm256_shuffle_ps(t1, t3, 0x44);
  r3 = _mm256_shuffle_ps(t1, t3, 0xEE);
}

inline __m256 LoadRows(const PointBoneWeight* const* r, int k) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(reinterpret_cast<const float*>(r[k]))),
                              _mm_loadu_ps(reinterpret_cast<const float*>(r[k + 4])), 1);
}

void MergeEight(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, float* out) {
  __m256 aw0 = LoadRows(a, 0), aw1 = LoadRows(a, 1), ab0 = LoadRows(a, 2), ab1 = LoadRows(a, 3);
  Transpose(aw0, aw1, ab0, ab1);
  __m256 bw0 = LoadRows(b, 0), bw1 = LoadRows(b, 1), bb0 = LoadRows(b, 2), bb1 = LoadRows(b, 3);
  Transpose(bw0, bw1, bb0, bb1);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 tb = _mm256_loadu_ps(t), ta = _mm256_sub_ps(_mm256_set1_ps(1.f), tb);
  Candidate c[4] = {{_mm256_mul_ps(ta, aw0), ab0, zero},
                    {_mm256_mul_ps(ta, aw1), ab1, zero},
                    {_mm256_mul_ps(tb, bw0), bb0, zero},
                    {_mm256_mul_ps(tb, bw1), bb1, zero}};
  const __m256 raw[4] = {aw0, aw1, bw0, bw1};
  for (int k = 0; k < 4; ++k) {
    c[k].listed = _mm256_and_ps(_mm256_cmp_ps(raw[k], zero, _CMP_GT_OQ), _mm256_cmp_ps(c[k].weight, zero, _CMP_GT_OQ));
  }
  // A candidate naming a listed ball is added to it; listed entries name different balls.
  for (int j = 1; j < 4; ++j) {
    __m256 merged = zero;
    for (int i = 0; i < j; ++i) {
      const __m256 sameBall =
          _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(c[i].bone), _mm256_castps_si256(c[j].bone)));
      const __m256 same = _mm256_and_ps(_mm256_and_ps(c[i].listed, c[j].listed), sameBall);
      c[i].weight = _mm256_blendv_ps(c[i].weight, _mm256_add_ps(c[i].weight, c[j].weight), same);
      merged = _mm256_or_ps(merged, same);
    }
    c[j].listed = _mm256_andnot_ps(merged, c[j].listed);
  }
  // The strongest by pairs, then the runner-up: the loser of the winner's pair or the other winner.
  const __m256 first01 = Better(c[1], c[0]), first23 = Better(c[3], c[2]);
  const Candidate win01 = Select(first01, c[1], c[0]), lose01 = Select(first01, c[0], c[1]);
  const Candidate win23 = Select(first23, c[3], c[2]), lose23 = Select(first23, c[2], c[3]);
  const __m256 from23 = Better(win23, win01);
  const Candidate first = Select(from23, win23, win01);
  const Candidate other = Select(from23, win01, win23), runnerUp = Select(from23, lose23, lose01);
  const Candidate second = Select(Better(runnerUp, other), runnerUp, other);
  const __m256 w1 = _mm256_and_ps(second.listed, second.weight);
  const __m256 sum = _mm256_add_ps(first.weight, w1);
  __m256 bone0 = _mm256_and_ps(first.listed, first.bone);
  __m256 bone1 = _mm256_and_ps(second.listed, second.bone);
  __m256 weight0 = _mm256_and_ps(first.listed, _mm256_div_ps(first.weight, sum));
  __m256 weight1 = _mm256_and_ps(second.listed, _mm256_div_ps(w1, sum));
  Transpose(bone0, bone1, weight0, weight1);
  const __m256 rows[4] = {bone0, bone1, weight0, weight1};
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_ps(out + 4 * k, _mm256_castps256_ps128(rows[k]));
    _mm_storeu_ps(out + 4 * (k + 4), _mm256_extractf128_ps(rows[k], 1));
  }
}

int MergeGroupsOfEight(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, int n,
                       engine::BoneWeight* out) {
  int i = 0;
  for (; i + 8 <= n; i += 8) MergeEight(a + i, b + i, t + i, reinterpret_cast<float*>(out) + 4 * i);
  return i;
}

}  // namespace

extern const BoneMergeGroups kEightWideBoneMerge = MergeGroupsOfEight;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const BoneMergeGroups kEightWideBoneMerge = nullptr;
}  // namespace metaball_detail

#endif
