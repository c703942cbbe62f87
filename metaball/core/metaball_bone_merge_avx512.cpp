// The sixteen-wide skin weight merge (AVX-512): the same steps, lane by lane, as the eight-wide one
// in metaball_bone_merge_avx2.cpp, with mask registers for its lane masks.
#include "metaball/core/metaball_bone_merge.h"

#if defined(__AVX512F__)
#include "metaball/core/metaball_avx512.h"

namespace metaball_detail {

namespace {

// A candidate of sixteen vertices: weight, ball and whether it is listed.
struct Candidate {
  __m512 weight;
  __m512i bone;
  __mmask16 listed;
};

inline Candidate Select(__mmask16 m, const Candidate& a, const Candidate& b) {
  return {_mm512_mask_blend_ps(m, b.weight, a.weight), _mm512_mask_blend_epi32(m, b.bone, a.bone),
          static_cast<__mmask16>((m & a.listed) | (~m & b.listed))};
}

// Where a ranks before b: listed, and b not listed, or stronger, or as strong with a lower ball.
inline __mmask16 Better(const Candidate& a, const Candidate& b) {
  const __mmask16 lowerBone = _mm512_cmpgt_epi32_mask(b.bone, a.bone);
  const __mmask16 ahead = _mm512_cmp_ps_mask(a.weight, b.weight, _CMP_GT_OQ) |
                          (_mm512_cmp_ps_mask(a.weight, b.weight, _CMP_EQ_OQ) & lowerBone);
  return static_cast<__mmask16>(a.listed & (~b.listed | ahead));
}

// Four rows of four values per 128-bit lane (vertex k's in row k % 4 of lane k / 4) turned into one
// register per value and back.
inline void Transpose(__m512& r0, __m512& r1, __m512& r2, __m512& r3) {
  const __m512 t0 = _mm512_unpacklo_ps(r0, r1), t1 = _mm512_unpackhi_ps(r0, r1);
  const __m512 t2 = _mm512_unpacklo_ps(r2, r3), t3 = _mm512_unpackhi_ps(r2, r3);
  r0 = _mm512_shuffle_ps(t0, t2, 0x44);
  r1 = _mm512_shuffle_ps(t0, t2, 0xEE);
  r2 = _mm512_shuffle_ps(t1, t3, 0x44);
  r3 = _mm512_shuffle_ps(t1, t3, 0xEE);
}

// The records of vertices k, k + 4, k + 8 and k + 12 as the four lanes of one register.
inline __m512 LoadRows(const PointBoneWeight* const* r, int k) {
  const auto row = [&](int i) { return _mm_loadu_ps(reinterpret_cast<const float*>(r[i])); };
  __m512 v = _mm512_castps128_ps512(row(k));
  v = _mm512_insertf32x4(v, row(k + 4), 1);
  v = _mm512_insertf32x4(v, row(k + 8), 2);
  return _mm512_insertf32x4(v, row(k + 12), 3);
}

void MergeSixteen(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, float* out) {
  __m512 aw0 = LoadRows(a, 0), aw1 = LoadRows(a, 1), ab0 = LoadRows(a, 2), ab1 = LoadRows(a, 3);
  Transpose(aw0, aw1, ab0, ab1);
  __m512 bw0 = LoadRows(b, 0), bw1 = LoadRows(b, 1), bb0 = LoadRows(b, 2), bb1 = LoadRows(b, 3);
  Transpose(bw0, bw1, bb0, bb1);
  const __m512 zero = _mm512_setzero_ps();
  const __m512 tb = _mm512_loadu_ps(t), ta = _mm512_sub_ps(_mm512_set1_ps(1.f), tb);
  Candidate c[4] = {{_mm512_mul_ps(ta, aw0), _mm512_castps_si512(ab0), 0},
                    {_mm512_mul_ps(ta, aw1), _mm512_castps_si512(ab1), 0},
                    {_mm512_mul_ps(tb, bw0), _mm512_castps_si512(bb0), 0},
                    {_mm512_mul_ps(tb, bw1), _mm512_castps_si512(bb1), 0}};
  const __m512 raw[4] = {aw0, aw1, bw0, bw1};
  for (int k = 0; k < 4; ++k) {
    c[k].listed = static_cast<__mmask16>(_mm512_cmp_ps_mask(raw[k], zero, _CMP_GT_OQ) &
                                         _mm512_cmp_ps_mask(c[k].weight, zero, _CMP_GT_OQ));
  }
  // A candidate naming a listed ball is added to it; listed entries name different balls.
  for (int j = 1; j < 4; ++j) {
    __mmask16 merged = 0;
    for (int i = 0; i < j; ++i) {
      const __mmask16 same =
          static_cast<__mmask16>(c[i].listed & c[j].listed & _mm512_cmpeq_epi32_mask(c[i].bone, c[j].bone));
      c[i].weight = _mm512_mask_add_ps(c[i].weight, same, c[i].weight, c[j].weight);
      merged = static_cast<__mmask16>(merged | same);
    }
    c[j].listed = static_cast<__mmask16>(c[j].listed & ~merged);
  }
  // The strongest by pairs, then the runner-up: the loser of the winner's pair or the other winner.
  const __mmask16 first01 = Better(c[1], c[0]), first23 = Better(c[3], c[2]);
  const Candidate win01 = Select(first01, c[1], c[0]), lose01 = Select(first01, c[0], c[1]);
  const Candidate win23 = Select(first23, c[3], c[2]), lose23 = Select(first23, c[2], c[3]);
  const __mmask16 from23 = Better(win23, win01);
  const Candidate first = Select(from23, win23, win01);
  const Candidate other = Select(from23, win01, win23), runnerUp = Select(from23, lose23, lose01);
  const Candidate second = Select(Better(runnerUp, other), runnerUp, other);
  const __m512 w1 = _mm512_maskz_mov_ps(second.listed, second.weight);
  const __m512 sum = _mm512_add_ps(first.weight, w1);
  __m512 bone0 = _mm512_castsi512_ps(_mm512_maskz_mov_epi32(first.listed, first.bone));
  __m512 bone1 = _mm512_castsi512_ps(_mm512_maskz_mov_epi32(second.listed, second.bone));
  __m512 weight0 = _mm512_maskz_div_ps(first.listed, first.weight, sum);
  __m512 weight1 = _mm512_maskz_div_ps(second.listed, w1, sum);
  Transpose(bone0, bone1, weight0, weight1);
  const __m512 rows[4] = {bone0, bone1, weight0, weight1};
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_ps(out + 4 * k, _mm512_castps512_ps128(rows[k]));
    _mm_storeu_ps(out + 4 * (k + 4), _mm512_extractf32x4_ps(rows[k], 1));
    _mm_storeu_ps(out + 4 * (k + 8), _mm512_extractf32x4_ps(rows[k], 2));
    _mm_storeu_ps(out + 4 * (k + 12), _mm512_extractf32x4_ps(rows[k], 3));
  }
}

int MergeGroupsOfSixteen(const PointBoneWeight* const* a, const PointBoneWeight* const* b, const float* t, int n,
                         engine::BoneWeight* out) {
  int i = 0;
  for (; i + 16 <= n; i += 16) MergeSixteen(a + i, b + i, t + i, reinterpret_cast<float*>(out) + 4 * i);
  return i;
}

}  // namespace

extern const BoneMergeGroups kSixteenWideBoneMerge = MergeGroupsOfSixteen;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const BoneMergeGroups kSixteenWideBoneMerge = nullptr;
}  // namespace metaball_detail

#endif
