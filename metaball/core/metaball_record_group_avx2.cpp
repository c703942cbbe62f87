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

void AddBallsEightWide(const RecordGroup& g) {
  const bool withColor = g.colors != nullptr, withBones = g.bones != nullptr;
  const __m256 one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.xs));
  const __m256 pointX = _mm256_loadu_ps(g.px);
  __m256 red = zero, green = zero, blue = zero, weight = zero, w0 = zero, w1 = zero;
  __m256i b0 = _mm256_setzero_si256(), b1 = _mm256_setzero_si256();
  // The balls in runs: first the squared distances of each ball of the run, keeping those of the
  // balls that come near some point of the group (often few: the points lie near the surface,
  // spread along the row, and a ball's chord often falls between them), without a branch on it;
  // then the shares of the kept balls, in order.
  constexpr int kRun = 32;
  __m256 runQ[kRun], runOutside[kRun];
  int32_t runBall[kRun];
  for (int k0 = 0; k0 < g.count; k0 += kRun) {
    int kept = 0;
    for (int k = k0; k < g.count && k < k0 + kRun; ++k) {
      const int32_t index = g.order[k];
      const RecordBall& ball = g.balls[index];
      // No branch on whether the ball may reach the row or the group's x range: where it cannot,
      // every lane lies outside its window or beyond its reach, and it is not kept.
      const float dy = g.py - ball.cy, dz = g.pz - ball.cz;
      const float dy2 = dy * dy, dz2 = dz * dz;
      const __m256 outside = _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(ball.x0), x),
                                                                 _mm256_cmpgt_epi32(x, _mm256_set1_epi32(ball.x1))));
      const __m256 dx = _mm256_sub_ps(pointX, _mm256_set1_ps(ball.cx));
      const __m256 q = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_set1_ps(dy2)), _mm256_set1_ps(dz2));
      // Beyond the reach the power is exactly nothing.
      const __m256 near = _mm256_andnot_ps(outside, _mm256_cmp_ps(q, _mm256_set1_ps(ball.reach2), _CMP_LE_OQ));
      runQ[kept] = q;
      runOutside[kept] = outside;
      runBall[kept] = index;
      kept += _mm256_movemask_ps(near) != 0;
    }
    for (int j = 0; j < kept; ++j) {
      const int32_t index = runBall[j];
      const RecordBall& ball = g.balls[index];
      const __m256 q = runQ[j];
      const __m256i outside = _mm256_castps_si256(runOutside[j]);
      const __m256 d = _mm256_div_ps(_mm256_sqrt_ps(q), _mm256_set1_ps(ball.radius));
      const __m256 om = _mm256_sub_ps(one, d);
      const __m256 sq = _mm256_mul_ps(om, om);
      const __m256 power = _mm256_mul_ps(sq, _mm256_set1_ps(ball.density));
      // Power where d <= 1 and (1 - d)^2 > 0, else 0; only positive power counts.
      const __m256 counts =
          _mm256_andnot_ps(_mm256_or_ps(_mm256_castsi256_ps(outside), _mm256_cmp_ps(d, one, _CMP_GT_OQ)),
                           _mm256_and_ps(_mm256_cmp_ps(sq, zero, _CMP_GT_OQ), _mm256_cmp_ps(power, zero, _CMP_GT_OQ)));
      if (withColor) {
        red = _mm256_blendv_ps(red, _mm256_add_ps(red, _mm256_mul_ps(_mm256_set1_ps(ball.color[0]), power)), counts);
        green =
            _mm256_blendv_ps(green, _mm256_add_ps(green, _mm256_mul_ps(_mm256_set1_ps(ball.color[1]), power)), counts);
        blue = _mm256_blendv_ps(blue, _mm256_add_ps(blue, _mm256_mul_ps(_mm256_set1_ps(ball.color[2]), power)), counts);
        weight = _mm256_blendv_ps(weight, _mm256_add_ps(weight, power), counts);
      }
      if (withBones) {
        // A ball stronger than either slot replaces the weaker slot (slot 1 on a tie).
        const __m256 takes = _mm256_and_ps(
            counts, _mm256_or_ps(_mm256_cmp_ps(w0, power, _CMP_LT_OQ), _mm256_cmp_ps(w1, power, _CMP_LT_OQ)));
        const __m256 slot1 = _mm256_cmp_ps(w1, w0, _CMP_LE_OQ);
        const __m256 into1 = _mm256_and_ps(takes, slot1), into0 = _mm256_andnot_ps(slot1, takes);
        const __m256 bone = _mm256_castsi256_ps(_mm256_set1_epi32(index));
        w0 = _mm256_blendv_ps(w0, power, into0);
        w1 = _mm256_blendv_ps(w1, power, into1);
        b0 = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b0), bone, into0));
        b1 = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b1), bone, into1));
      }
    }
  }
  if (withColor) StoreByPoint(red, green, blue, weight, g, g.colors);
  if (withBones) StoreByPoint(w0, w1, _mm256_castsi256_ps(b0), _mm256_castsi256_ps(b1), g, g.bones);
}

}  // namespace

extern const RecordGroupKernel kEightWideRecordGroup = AddBallsEightWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const RecordGroupKernel kEightWideRecordGroup = nullptr;
}  // namespace metaball_detail

#endif
