// Colour sums and bone records of chosen points of a row: one point at a time, four at a time where
// SSE2 is at hand, or eight (metaball_record_group_avx2.cpp); the same correctly rounded
// operations, lane by lane, in every width.
#include "metaball/core/metaball_point_records.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "metaball/core/metaball_power_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace metaball_detail {

// The layouts the group kernels write.
static_assert(sizeof(Vec4) == 16, "colour sums: red green blue weight");
static_assert(sizeof(PointBoneWeight) == 16 && offsetof(PointBoneWeight, bone) == 8, "record: w0 w1 b0 b1");

namespace {

// The records of the group's points, one point at a time.
void AddBallsOneByOne(const RecordGroup& g) {
  for (int i = 0; i < g.n; ++i) {
    float red = 0.f, green = 0.f, blue = 0.f, weight = 0.f;
    PointBoneWeight r;
    for (int k = 0; k < g.count; ++k) {
      const RecordBall& ball = g.balls[g.order[k]];
      if (g.xs[i] < ball.x0 || g.xs[i] > ball.x1) continue;
      const float dx = g.px[i] - ball.cx, dy = g.py - ball.cy, dz = g.pz - ball.cz;
      const float power = PowerAtSquaredDistance(dx * dx + dy * dy + dz * dz, ball.radius, ball.density);
      if (!(power > 0.f)) continue;
      red += ball.color[0] * power;
      green += ball.color[1] * power;
      blue += ball.color[2] * power;
      weight += power;
      AddBoneWeight(r, power, g.order[k]);
    }
    if (g.colors) {
      float* c = g.colors + 4 * g.xs[i];
      c[0] = red, c[1] = green, c[2] = blue, c[3] = weight;
    }
    if (g.bones) std::memcpy(g.bones + 4 * g.xs[i], &r, sizeof r);
  }
}

#if defined(__SSE2__)
inline __m128 Choose(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
inline __m128i Choose(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// The shares of the group's balls at four of its points from `first`, with the same operations
// lane by lane as the loop of one point at a time, ball after ball in order; the sums stay in
// registers meanwhile. No branch waits for a power, so the work of successive balls overlaps.
// Four rows of four values, point k's in lane k, written as four values per point where its grid
// index says, for the group's points from `first` only.
void StoreByPoint(__m128 r0, __m128 r1, __m128 r2, __m128 r3, const RecordGroup& g, int first, float* out) {
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  const __m128 rows[4] = {r0, r1, r2, r3};
  for (int k = 0; k < 4 && first + k < g.n; ++k) _mm_storeu_ps(out + 4 * g.xs[first + k], rows[k]);
}

void AddBallsFourWide(const RecordGroup& g, int first) {
  const bool withColor = g.colors != nullptr, withBones = g.bones != nullptr;
  const __m128 one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.xs + first));
  const __m128 pointX = _mm_loadu_ps(g.px + first);
  const int xFirst = g.xs[first], xLast = g.xs[std::min(first + 4, g.n) - 1];
  __m128 red = zero, green = zero, blue = zero, weight = zero, w0 = zero, w1 = zero;
  __m128i b0 = _mm_setzero_si128(), b1 = _mm_setzero_si128();
  for (int k = 0; k < g.count; ++k) {
    const int32_t index = g.order[k];
    const RecordBall& ball = g.balls[index];
    float dy2, dz2;
    if (!BallMayReach(ball, g, xFirst, xLast, dy2, dz2)) continue;
    const __m128i outside =
        _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(ball.x0), x), _mm_cmpgt_epi32(x, _mm_set1_epi32(ball.x1)));
    const __m128 dx = _mm_sub_ps(pointX, _mm_set1_ps(ball.cx));
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(dy2)), _mm_set1_ps(dz2));
    // Nor at points beyond its reach (often all of them: the points lie near the surface, spread
    // along the row, and a ball's chord often falls between them).
    const __m128 near = _mm_andnot_ps(_mm_castsi128_ps(outside), _mm_cmple_ps(q, _mm_set1_ps(ball.reach2)));
    if (_mm_movemask_ps(near) == 0) continue;
    const __m128 d = _mm_div_ps(_mm_sqrt_ps(q), _mm_set1_ps(ball.radius));
    const __m128 om = _mm_sub_ps(one, d);
    const __m128 sq = _mm_mul_ps(om, om);
    const __m128 power = _mm_mul_ps(sq, _mm_set1_ps(ball.density));
    // Power where d <= 1 and (1 - d)^2 > 0, else 0; only positive power counts.
    const __m128 counts = _mm_andnot_ps(_mm_or_ps(_mm_castsi128_ps(outside), _mm_cmpgt_ps(d, one)),
                                        _mm_and_ps(_mm_cmpgt_ps(sq, zero), _mm_cmpgt_ps(power, zero)));
    if (withColor) {
      red = Choose(counts, _mm_add_ps(red, _mm_mul_ps(_mm_set1_ps(ball.color[0]), power)), red);
      green = Choose(counts, _mm_add_ps(green, _mm_mul_ps(_mm_set1_ps(ball.color[1]), power)), green);
      blue = Choose(counts, _mm_add_ps(blue, _mm_mul_ps(_mm_set1_ps(ball.color[2]), power)), blue);
      weight = Choose(counts, _mm_add_ps(weight, power), weight);
    }
    if (withBones) {
      // A ball stronger than either slot replaces the weaker slot (slot 1 on a tie).
      const __m128 takes = _mm_and_ps(counts, _mm_or_ps(_mm_cmplt_ps(w0, power), _mm_cmplt_ps(w1, power)));
      const __m128 slot1 = _mm_cmple_ps(w1, w0);
      const __m128 into1 = _mm_and_ps(takes, slot1), into0 = _mm_andnot_ps(slot1, takes);
      const __m128i bone = _mm_set1_epi32(index);
      w0 = Choose(into0, power, w0);
      w1 = Choose(into1, power, w1);
      b0 = Choose(_mm_castps_si128(into0), bone, b0);
      b1 = Choose(_mm_castps_si128(into1), bone, b1);
    }
  }
  if (withColor) StoreByPoint(red, green, blue, weight, g, first, g.colors);
  if (withBones) StoreByPoint(w0, w1, _mm_castsi128_ps(b0), _mm_castsi128_ps(b1), g, first, g.bones);
}
#endif

}  // namespace

void FindRowRecords(const RecordBall* balls, const int32_t* order, int count, RecordRow& row, Vec4* colors,
                    PointBoneWeight* bones, int width) {
#if !defined(__SSE2__)
  if (width == 4) width = 1;
#endif
  if (width == 8 && !kEightWideRecordGroup) width = 4;
  // Padded lanes: an index no window holds.
  for (int i = row.n; i < ((row.n + 7) & ~7); ++i) row.xs[i] = -1, row.px[i] = 0.f;
  RecordGroup g;
  g.balls = balls;
  g.order = order;
  g.count = count;
  g.py = row.py;
  g.pz = row.pz;
  g.colors = reinterpret_cast<float*>(colors);
  g.bones = reinterpret_cast<float*>(bones);
  for (int i0 = 0; i0 < row.n; i0 += 8) {
    g.xs = row.xs + i0;
    g.px = row.px + i0;
    g.n = std::min(8, row.n - i0);
    if (width == 8) {
      kEightWideRecordGroup(g);
    }
#if defined(__SSE2__)
    else if (width == 4) {
      AddBallsFourWide(g, 0);
      if (g.n > 4) AddBallsFourWide(g, 4);
    }
#endif
    else {
      AddBallsOneByOne(g);
    }
  }
}

}  // namespace metaball_detail
