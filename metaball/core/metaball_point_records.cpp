// Colour sums and bone records of chosen points of a row: one point at a time, four at a time where
// SSE2 is at hand, or eight (metaball_record_group_avx2.cpp); the same correctly rounded
// operations, lane by lane, in every width.
#include "metaball/core/metaball_point_records.h"

#include <algorithm>

#include "metaball/core/metaball_power_kernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace metaball_detail {

namespace {

constexpr int kChunk = kRecordChunk;
using ChunkSums = RecordSums;

// One ball's share at the points of the chunk, one point at a time.
void AddBallOneByOne(const RecordBall& ball, int32_t bone, float dy2, float dz2, const int* xs, const float* px, int n,
                     ChunkSums& s) {
  for (int i = 0; i < n; ++i) {
    if (xs[i] < ball.x0 || xs[i] > ball.x1) continue;
    const float dx = px[i] - ball.cx;
    const float power = PowerAtSquaredDistance(dx * dx + dy2 + dz2, ball.radius, ball.density);
    if (!(power > 0.f)) continue;
    s.red[i] += ball.color[0] * power;
    s.green[i] += ball.color[1] * power;
    s.blue[i] += ball.color[2] * power;
    s.weight[i] += power;
    PointBoneWeight r;
    r.weight[0] = s.w0[i], r.weight[1] = s.w1[i], r.bone[0] = s.b0[i], r.bone[1] = s.b1[i];
    AddBoneWeight(r, power, bone);
    s.w0[i] = r.weight[0], s.w1[i] = r.weight[1], s.b0[i] = r.bone[0], s.b1[i] = r.bone[1];
  }
}

#if defined(__SSE2__)
inline __m128 Choose(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
inline __m128i Choose(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// The shares of the balls at four points from i, with the same operations lane by lane as the
// loop of one point at a time, ball after ball in order; the sums stay in registers meanwhile.
// Padded lanes lie outside every window. No branch waits for a power, so the work of successive
// balls overlaps.
void AddBallsFourWide(const RowBall* live, int count, const int* xs, const float* px, int i, bool withColor,
                      bool withBones, ChunkSums& s) {
  const __m128 one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + i));
  const __m128 pointX = _mm_loadu_ps(px + i);
  __m128 red = zero, green = zero, blue = zero, weight = zero, w0 = zero, w1 = zero;
  __m128i b0 = _mm_setzero_si128(), b1 = _mm_setzero_si128();
  for (int k = 0; k < count; ++k) {
    const RowBall& rb = live[k];
    const RecordBall& ball = *rb.ball;
    const __m128i outside =
        _mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(ball.x0), x), _mm_cmpgt_epi32(x, _mm_set1_epi32(ball.x1)));
    if (_mm_movemask_epi8(outside) == 0xFFFF) continue;
    const __m128 dx = _mm_sub_ps(pointX, _mm_set1_ps(ball.cx));
    const __m128 q = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_set1_ps(rb.dy2)), _mm_set1_ps(rb.dz2));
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
      const __m128i bone = _mm_set1_epi32(rb.bone);
      w0 = Choose(into0, power, w0);
      w1 = Choose(into1, power, w1);
      b0 = Choose(_mm_castps_si128(into0), bone, b0);
      b1 = Choose(_mm_castps_si128(into1), bone, b1);
    }
  }
  _mm_store_ps(s.red + i, red);
  _mm_store_ps(s.green + i, green);
  _mm_store_ps(s.blue + i, blue);
  _mm_store_ps(s.weight + i, weight);
  _mm_store_ps(s.w0 + i, w0);
  _mm_store_ps(s.w1 + i, w1);
  _mm_store_si128(reinterpret_cast<__m128i*>(s.b0 + i), b0);
  _mm_store_si128(reinterpret_cast<__m128i*>(s.b1 + i), b1);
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
  ChunkSums s;
  for (int c0 = 0; c0 < row.n; c0 += kChunk) {
    const int n = std::min(kChunk, row.n - c0);
    const int* xs = row.xs + c0;
    const float* px = row.px + c0;
    const int lanes = (n + 7) & ~7;
    std::fill_n(s.red, lanes, 0.f);
    std::fill_n(s.green, lanes, 0.f);
    std::fill_n(s.blue, lanes, 0.f);
    std::fill_n(s.weight, lanes, 0.f);
    std::fill_n(s.w0, lanes, 0.f);
    std::fill_n(s.w1, lanes, 0.f);
    std::fill_n(s.b0, lanes, 0);
    std::fill_n(s.b1, lanes, 0);
    // The balls that may reach a point of the chunk, with their offsets from the row.
    int live = 0;
    for (int k = 0; k < count; ++k) {
      const RecordBall& ball = balls[order[k]];
      // The points are in x order.
      if (ball.x1 < xs[0] || ball.x0 > xs[n - 1]) continue;
      const float dy = row.py - ball.cy, dz = row.pz - ball.cz;
      const float dy2 = dy * dy, dz2 = dz * dz;
      if (dy2 + dz2 > ball.reach2) continue;
      row.live[live++] = RowBall{&ball, order[k], dy2, dz2};
    }
    if (width == 8) {
      for (int i = 0; i < n; i += 8)
        kEightWideRecordGroup(row.live, live, xs, px, i, colors != nullptr, bones != nullptr, s);
    }
#if defined(__SSE2__)
    else if (width == 4) {
      for (int i = 0; i < n; i += 4)
        AddBallsFourWide(row.live, live, xs, px, i, colors != nullptr, bones != nullptr, s);
    }
#endif
    else {
      for (int k = 0; k < live; ++k) {
        const RowBall& rb = row.live[k];
        AddBallOneByOne(*rb.ball, rb.bone, rb.dy2, rb.dz2, xs, px, n, s);
      }
    }
    if (colors) {
      for (int i = 0; i < n; ++i) colors[c0 + i] = Vec4(s.red[i], s.green[i], s.blue[i], s.weight[i]);
    }
    if (bones) {
      for (int i = 0; i < n; ++i) {
        PointBoneWeight& r = bones[c0 + i];
        r.weight[0] = s.w0[i], r.weight[1] = s.w1[i], r.bone[0] = s.b0[i], r.bone[1] = s.b1[i];
      }
    }
  }
}

}  // namespace metaball_detail
