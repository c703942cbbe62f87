// The eight-wide group kernel of the point records (AVX2): the same operations, lane by lane and
// ball after ball, as the four-wide one in metaball_point_records.cpp. It sorts out the balls that
// come near no point before working out any share, where the four-wide one branches per ball:
// measured, each is the faster way on its own width.
#include "metaball/core/metaball_record_group.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace metaball_detail {

namespace {

// Four rows of eight values, point k's in lane k, turned into rows of four values per point: point
// k's in the low half of row k and point k + 4's in the high half; each written where its grid
// index says, for the group's points only.
void StoreByPoint(__m256 r0, __m256 r1, __m256 r2, __m256 r3, const RecordGroup& g, float* out) {
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
  const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
  const __m256 rows[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                          _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
  for (int k = 0; k < 4 && k < g.n; ++k) _mm_storeu_ps(out + 4 * g.xs[k], _mm256_castps256_ps128(rows[k]));
  for (int k = 4; k < g.n; ++k) _mm_storeu_ps(out + 4 * g.xs[k], _mm256_extractf128_ps(rows[k - 4], 1));
}

// One group's points and sums while its balls are added.
struct GroupSums {
  __m256i x;
  __m256 pointX;
  __m256 red, green, blue, weight, w0, w1;
  __m256i b0, b1;
  explicit GroupSums(const RecordGroup& g)
      : x(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.xs))), pointX(_mm256_loadu_ps(g.px)) {
    red = green = blue = weight = w0 = w1 = _mm256_setzero_ps();
    b0 = b1 = _mm256_setzero_si256();
  }
};

// The squared distances and outside lanes of the balls of a run, and a bit per ball that comes
// near some point of the group.
constexpr int kRun = 32;
struct Run {
  __m256 q[kRun], outside[kRun];
  uint32_t near = 0;
};

// The balls k0.. (at most kRun) of the group, with a bit for each that comes near some point of
// it (often few: the points lie near the surface, spread along the row, and a ball's chord often
// falls between them). Each ball's entry has its own place, so no ball waits for the one before
// it to be sorted out.
__attribute__((always_inline)) inline void FindNearBalls(const RecordGroup& g, const GroupSums& s, int k0, Run& run) {
  uint32_t near = 0;
  const int end = g.count < k0 + kRun ? g.count : k0 + kRun;
  for (int k = k0; k < end; ++k) {
    const RecordBall& ball = g.balls[g.order[k]];
    // No branch on whether the ball may reach the row or the group's x range: where it cannot,
    // every lane lies outside its window or beyond its reach, and it is not near.
    const float dy = g.py - ball.cy, dz = g.pz - ball.cz;
    const float dy2 = dy * dy, dz2 = dz * dz;
    const __m256 outside = _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(ball.x0), s.x),
                                                               _mm256_cmpgt_epi32(s.x, _mm256_set1_epi32(ball.x1))));
    const __m256 dx = _mm256_sub_ps(s.pointX, _mm256_set1_ps(ball.cx));
    const __m256 q = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_set1_ps(dy2)), _mm256_set1_ps(dz2));
    // Beyond the reach the power is exactly nothing.
    const __m256 lanes = _mm256_andnot_ps(outside, _mm256_cmp_ps(q, _mm256_set1_ps(ball.reach2), _CMP_LE_OQ));
    run.q[k - k0] = q;
    run.outside[k - k0] = outside;
    near |= static_cast<uint32_t>(_mm256_movemask_ps(lanes) != 0) << (k - k0);
  }
  run.near = near;
}

// Adds the share of one kept ball (squared distances q, lanes outside its window `outside`).
template <bool kColor, bool kBones>
__attribute__((always_inline)) inline void AddShare(GroupSums& s, const RecordBall& ball, int32_t index, __m256 q,
                                                    __m256 outside) {
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(q), _mm256_set1_ps(ball.radius));
  const __m256 om = _mm256_sub_ps(one, d);
  const __m256 sq = _mm256_mul_ps(om, om);
  const __m256 power = _mm256_mul_ps(sq, _mm256_set1_ps(ball.density));
  // Power where d <= 1 and (1 - d)^2 > 0, else 0; only positive power counts.
  const __m256 counts =
      _mm256_andnot_ps(_mm256_or_ps(outside, _mm256_cmp_ps(d, one, _CMP_GT_OQ)),
                       _mm256_and_ps(_mm256_cmp_ps(sq, zero, _CMP_GT_OQ), _mm256_cmp_ps(power, zero, _CMP_GT_OQ)));
  if (kColor) {
    s.red = _mm256_blendv_ps(s.red, _mm256_add_ps(s.red, _mm256_mul_ps(_mm256_set1_ps(ball.color[0]), power)), counts);
    s.green =
        _mm256_blendv_ps(s.green, _mm256_add_ps(s.green, _mm256_mul_ps(_mm256_set1_ps(ball.color[1]), power)), counts);
    s.blue =
        _mm256_blendv_ps(s.blue, _mm256_add_ps(s.blue, _mm256_mul_ps(_mm256_set1_ps(ball.color[2]), power)), counts);
    s.weight = _mm256_blendv_ps(s.weight, _mm256_add_ps(s.weight, power), counts);
  }
  if (kBones) {
    // A ball stronger than either slot replaces the weaker slot (slot 1 on a tie).
    const __m256 takes = _mm256_and_ps(
        counts, _mm256_or_ps(_mm256_cmp_ps(s.w0, power, _CMP_LT_OQ), _mm256_cmp_ps(s.w1, power, _CMP_LT_OQ)));
    const __m256 slot1 = _mm256_cmp_ps(s.w1, s.w0, _CMP_LE_OQ);
    const __m256 into1 = _mm256_and_ps(takes, slot1), into0 = _mm256_andnot_ps(slot1, takes);
    const __m256 bone = _mm256_castsi256_ps(_mm256_set1_epi32(index));
    s.w0 = _mm256_blendv_ps(s.w0, power, into0);
    s.w1 = _mm256_blendv_ps(s.w1, power, into1);
    s.b0 = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(s.b0), bone, into0));
    s.b1 = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(s.b1), bone, into1));
  }
}

void StoreSums(const GroupSums& s, const RecordGroup& g) {
  if (g.colors) StoreByPoint(s.red, s.green, s.blue, s.weight, g, g.colors);
  if (g.bones) StoreByPoint(s.w0, s.w1, _mm256_castsi256_ps(s.b0), _mm256_castsi256_ps(s.b1), g, g.bones);
}

template <bool kColor, bool kBones>
void AddBalls(const RecordGroup& g) {
  GroupSums s(g);
  Run run;
  for (int k0 = 0; k0 < g.count; k0 += kRun) {
    FindNearBalls(g, s, k0, run);
    for (uint32_t m = run.near; m; m &= m - 1) {
      const int j = __builtin_ctz(m);
      const int32_t index = g.order[k0 + j];
      AddShare<kColor, kBones>(s, g.balls[index], index, run.q[j], run.outside[j]);
    }
  }
  StoreSums(s, g);
}

void AddBallsEightWide(const RecordGroup& g) {
  if (g.colors && g.bones) return AddBalls<true, true>(g);
  if (g.colors) return AddBalls<true, false>(g);
  AddBalls<false, true>(g);
}

}  // namespace

extern const RecordGroupKernel kEightWideRecordGroup = AddBallsEightWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const RecordGroupKernel kEightWideRecordGroup = nullptr;
}  // namespace metaball_detail

#endif
