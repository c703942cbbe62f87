// The sixteen-wide power kernel (AVX-512). Only this file is compiled for AVX-512; the build uses
// it only on processors and systems that run it (see metaball_power_kernel.cpp). A square root or
// a divide of sixteen lanes costs about what one of eight does on processors with full-width
// units, and most rows of a ball are short enough for one group of sixteen.
//
// Rows and coordinates are padded by eight entries only: a group that would run past the padding
// neither loads nor stores the lanes past its span. On the lanes of the span, every operation is
// the eight-wide kernel's, in the same order.
#include "metaball/core/metaball_power_kernel.h"

#if defined(__AVX512F__)
#include "metaball/core/metaball_avx512.h"

namespace metaball_detail {

namespace {

// One ball's constants for the point loop, held in registers (the stores into the field rows
// could otherwise alias the job).
struct BallLanes16 {
  __m512 cx, dz2, radius, density, color[3];
  explicit BallLanes16(const PowerLayerJob& j)
      : cx(_mm512_set1_ps(j.cx)),
        dz2(_mm512_set1_ps(j.dz2)),
        radius(_mm512_set1_ps(j.radius)),
        density(_mm512_set1_ps(j.density)),
        color{_mm512_set1_ps(j.color[0]), _mm512_set1_ps(j.color[1]), _mm512_set1_ps(j.color[2])} {}
};

// The first n lanes of a group (none for n <= 0, all sixteen from n = 16 on).
inline __mmask16 FirstLanes(int n) {
  const unsigned k = n < 0 ? 0u : n > 16 ? 16u : static_cast<unsigned>(n);
  return static_cast<__mmask16>((1u << k) - 1u);
}

// One row's bone rows and the ball's index as float bits.
struct BoneRows16 {
  float *w0 = nullptr, *w1 = nullptr, *b0 = nullptr, *b1 = nullptr;
  __m512 ball;
  BoneRows16(const PowerLayerJob& j, int y) : ball(_mm512_castsi512_ps(_mm512_set1_epi32(j.ball))) {
    if (j.boneRows[0]) w0 = j.boneRows[0][y], w1 = j.boneRows[1][y], b0 = j.boneRows[2][y], b1 = j.boneRows[3][y];
  }
  void Step(std::ptrdiff_t step) { w0 += step, w1 += step, b0 += step, b1 += step; }
};

// Squared x offsets of the points at coordinates px from the centre.
inline __m512 SquaredOffsetX16(const BallLanes16& b, __m512 px) {
  const __m512 dx = _mm512_sub_ps(px, b.cx);
  return _mm512_mul_ps(dx, dx);
}

// Power of the `live` points at squared x offsets dx2; other lanes give +0. kSigned as for
// AddBall16.
template <bool kSigned>
inline __m512 Power16(const BallLanes16& b, __m512 dx2, __m512 dy2, __mmask16 live) {
  const __m512 one = _mm512_set1_ps(1.f);
  const __m512 q = _mm512_add_ps(_mm512_add_ps(dx2, dy2), b.dz2);
  const __m512 d = _mm512_div_ps(_mm512_sqrt_ps(q), b.radius);
  const __m512 om = _mm512_sub_ps(one, d);
  const __m512 s = _mm512_mul_ps(om, om);
  if (!kSigned) return _mm512_maskz_mul_ps(_mm512_mask_cmp_ps_mask(live, d, one, _CMP_LE_OQ), s, b.density);
  // Not d > 1 (so a NaN d stays), and s > 0.
  const __mmask16 keep =
      _mm512_mask_cmp_ps_mask(live, d, one, _CMP_NGT_UQ) & _mm512_cmp_ps_mask(s, _mm512_setzero_ps(), _CMP_GT_OQ);
  return _mm512_maskz_mul_ps(keep, s, b.density);
}

// Adds v to the `lanes` of p; the other lanes are left as they are, which is what adding +0 to
// them gives (a sum of the field is never -0). With kWhole all sixteen entries from p lie in the
// row and its padding: the other lanes then take +0, which is cheaper than masked memory access.
//
// kZeroed: v is already +0 outside the lanes, so whole-width access adds it as it is.
template <bool kWhole, bool kZeroed = false>
inline void AddTo(float* p, __mmask16 lanes, __m512 v) {
  if (kWhole) {
    _mm512_storeu_ps(p, _mm512_add_ps(_mm512_loadu_ps(p), kZeroed ? v : _mm512_maskz_mov_ps(lanes, v)));
  } else {
    _mm512_mask_storeu_ps(p, lanes, _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, p), v));
  }
}

// The x spans of sixteen rows from y, worked out together, as PowerRowSpan does lane by lane.
// Rows past the job's last row, or beyond the reach, get an empty span (x1 < x0).
__attribute__((always_inline)) inline void RowSpans16(const PowerLayerJob& j, int y, int* x0, int* x1, float* dy2out) {
  const __mmask16 inJob = FirstLanes(j.y1 - y + 1);
  const __m512 dy = _mm512_sub_ps(_mm512_maskz_loadu_ps(inJob, j.coordY + y), _mm512_set1_ps(j.cy));
  const __m512 dy2 = _mm512_mul_ps(dy, dy);
  _mm512_storeu_ps(dy2out, dy2);
  __m512i lo = _mm512_set1_epi32(j.x0), hi = _mm512_set1_epi32(j.x1);
  __mmask16 live = inJob;
  if (j.clip) {
    const __m512 rest = _mm512_sub_ps(_mm512_sub_ps(_mm512_set1_ps(j.reach2), dy2), _mm512_set1_ps(j.dz2));
    const __m512 zero = _mm512_setzero_ps();
    live &= _mm512_cmp_ps_mask(rest, zero, _CMP_GE_OQ);
    const __m512 half = _mm512_sqrt_ps(_mm512_max_ps(rest, zero));
    const __m512 invCell = _mm512_set1_ps(j.invCell), c = _mm512_set1_ps(j.cx), origin = _mm512_set1_ps(j.originX);
    const float fixed = (j.cx < 0.f ? -j.cx : j.cx) + (j.originX < 0.f ? -j.originX : j.originX);
    const __m512 size = _mm512_add_ps(_mm512_set1_ps(fixed), half);
    const __m512 margin =
        _mm512_add_ps(_mm512_set1_ps(0.25f), _mm512_mul_ps(_mm512_mul_ps(size, invCell), _mm512_set1_ps(2e-6f)));
    const __m512 top = _mm512_set1_ps(static_cast<float>(j.nx)), bottom = _mm512_set1_ps(-1.f);
    __m512 from = _mm512_sub_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_sub_ps(c, half), origin), invCell), margin);
    __m512 to = _mm512_add_ps(_mm512_mul_ps(_mm512_sub_ps(_mm512_add_ps(c, half), origin), invCell), margin);
    from = _mm512_max_ps(_mm512_min_ps(from, top), bottom);
    to = _mm512_max_ps(_mm512_min_ps(to, top), bottom);
    lo = _mm512_max_epi32(lo, _mm512_cvttps_epi32(from));
    hi = _mm512_min_epi32(hi, _mm512_cvttps_epi32(to));
  }
  hi = _mm512_mask_blend_epi32(live, _mm512_sub_epi32(lo, _mm512_set1_epi32(1)), hi);
  _mm512_storeu_si512(x0, lo);
  _mm512_storeu_si512(x1, hi);
}

// The x coordinates of the `live` points of a group from x (kWhole as for AddTo).
template <bool kWhole>
inline __m512 LoadCoordX16(const float* coordX, int x, __mmask16 live) {
  return kWhole ? _mm512_loadu_ps(coordX + x) : _mm512_maskz_loadu_ps(live, coordX + x);
}

// One group of the row: the `live` points from x, at squared x offsets dx2 (kWhole as for AddTo).
// The bone rows of a group: where the power beats either weight, the weaker weight (weight 1 on a
// tie) and its ball take the power and the ball. The weights are never below zero, so a power that
// is not positive (or not a number) beats neither.
template <bool kWhole>
__attribute__((always_inline)) inline void AddBones16(const BoneRows16& r, int x, __mmask16 live, __m512 pw) {
  const __m512 w0 = kWhole ? _mm512_loadu_ps(r.w0 + x) : _mm512_maskz_loadu_ps(live, r.w0 + x);
  const __m512 w1 = kWhole ? _mm512_loadu_ps(r.w1 + x) : _mm512_maskz_loadu_ps(live, r.w1 + x);
  const __mmask16 takes = live & (_mm512_cmp_ps_mask(w0, pw, _CMP_LT_OQ) | _mm512_cmp_ps_mask(w1, pw, _CMP_LT_OQ));
  if (!takes) return;
  const __mmask16 slot1 = _mm512_cmp_ps_mask(w1, w0, _CMP_LE_OQ);
  const __mmask16 into1 = takes & slot1, into0 = takes & static_cast<__mmask16>(~slot1);
  _mm512_mask_storeu_ps(r.w0 + x, into0, pw);
  _mm512_mask_storeu_ps(r.w1 + x, into1, pw);
  _mm512_mask_storeu_ps(r.b0 + x, into0, r.ball);
  _mm512_mask_storeu_ps(r.b1 + x, into1, r.ball);
}

template <bool kColor, bool kWeight, bool kSigned, bool kBones, bool kWhole>
__attribute__((always_inline)) inline void AddGroupAt16(const BallLanes16& b, __m512 dx2, __m512 dy2, float* p,
                                                        float* red, float* green, float* blue, float* weight,
                                                        const BoneRows16& bones, int x, __mmask16 live) {
  const __m512 pw = Power16<kSigned>(b, dx2, dy2, live);
  AddTo<kWhole, true>(p + x, live, pw);
  if (kBones) AddBones16<kWhole>(bones, x, live, pw);
  if (kColor) {
    // Colours take only positive power.
    const __mmask16 lanes = kSigned ? _mm512_cmp_ps_mask(pw, _mm512_setzero_ps(), _CMP_GT_OQ) : live;
    AddTo<kWhole>(red + x, lanes, _mm512_mul_ps(b.color[0], pw));
    AddTo<kWhole>(green + x, lanes, _mm512_mul_ps(b.color[1], pw));
    AddTo<kWhole>(blue + x, lanes, _mm512_mul_ps(b.color[2], pw));
    if (kWeight) AddTo<kWhole>(weight + x, lanes, pw);
  }
}

// One group of the row: the `live` points from x (kWhole as for AddTo).
template <bool kColor, bool kWeight, bool kSigned, bool kBones, bool kWhole>
__attribute__((always_inline)) inline void AddGroup16(const BallLanes16& b, const float* coordX, __m512 dy2, float* p,
                                                      float* red, float* green, float* blue, float* weight,
                                                      const BoneRows16& bones, int x, __mmask16 live) {
  const __m512 dx2 = SquaredOffsetX16(b, LoadCoordX16<kWhole>(coordX, x, live));
  AddGroupAt16<kColor, kWeight, kSigned, kBones, kWhole>(b, dx2, dy2, p, red, green, blue, weight, bones, x, live);
}

// The union of the spans of rows y0..y1: the span of the row nearest the centre in y, since every
// step of the span's arithmetic is monotonic, so a span only grows as the squared y offset shrinks.
// Also the first and last rows with a span (ry0..ry1): the rows beyond them, at either end, visit
// no point. False when no row visits a point.
inline bool UnionOfRowSpans(const PowerLayerJob& j, int& x0, int& x1, int& ry0, int& ry1) {
  const __m512 cy = _mm512_set1_ps(j.cy);
  const __m512 reach2 = _mm512_set1_ps(j.reach2), dz2 = _mm512_set1_ps(j.dz2), zero = _mm512_setzero_ps();
  __m512 least = _mm512_set1_ps(__builtin_inff());
  ry0 = j.y0;
  ry1 = j.y1;
  int first = j.y1 + 1, last = j.y0 - 1;
  for (int y = j.y0; y <= j.y1; y += 16) {
    const __mmask16 inJob = FirstLanes(j.y1 - y + 1);
    const __m512 dy = _mm512_sub_ps(_mm512_maskz_loadu_ps(inJob, j.coordY + y), cy);
    const __m512 dy2 = _mm512_mul_ps(dy, dy);
    least = _mm512_mask_min_ps(least, inJob, least, dy2);
    // As PowerRowSpan: a row has a span where reach2 - dy2 - dz2 >= 0.
    const unsigned spans =
        _mm512_mask_cmp_ps_mask(inJob, _mm512_sub_ps(_mm512_sub_ps(reach2, dy2), dz2), zero, _CMP_GE_OQ);
    if (spans) {
      first = first <= j.y1 ? first : y + __builtin_ctz(spans);
      last = y + 31 - __builtin_clz(spans);
    }
  }
  if (j.clip) ry0 = first, ry1 = last;
  return PowerRowSpan(j, _mm512_reduce_min_ps(least), x0, x1);
}

// Every row at kGroups groups from x with the same lanes, the union x..x1 of the rows' spans; the
// rows are rowStep apart. A lane outside its own row's span lies beyond the reach, where the power
// is +0 and adds nothing, so the sums are those of the row-by-row loop; x, the lanes and the
// squared x offsets stay fixed.
template <bool kColor, bool kWeight, bool kSigned, bool kBones, bool kWhole, int kGroups>
void AddBallAtFixedX16(const PowerLayerJob& j, int x, int x1, int y0, int y1) {
  const BallLanes16 b(j);
  __mmask16 live[kGroups];
  __m512 dx2[kGroups];
#pragma GCC unroll 4
  for (int g = 0; g < kGroups; ++g) {
    live[g] = FirstLanes(x1 - x - 16 * g + 1);
    dx2[g] = SquaredOffsetX16(b, LoadCoordX16<kWhole>(j.coordX, x + 16 * g, live[g]));
  }
  // Locals, since a store into a row could otherwise change the job's fields.
  const float* coordY = j.coordY;
  const float cy = j.cy;
  const std::ptrdiff_t step = j.rowStep;
  float* p = j.rows[y0];
  float* red = kColor ? j.colorRows[0][y0] : nullptr;
  float* green = kColor ? j.colorRows[1][y0] : nullptr;
  float* blue = kColor ? j.colorRows[2][y0] : nullptr;
  float* weight = kWeight ? j.colorRows[3][y0] : nullptr;
  BoneRows16 bones(j, y0);
  // The squared y offsets of sixteen rows at a time, each row then broadcast from memory.
  alignas(64) float dy2s[16];
  for (int y16 = y0; y16 <= y1; y16 += 16) {
    const int rows = y1 - y16 + 1 < 16 ? y1 - y16 + 1 : 16;
    const __m512 dy = _mm512_sub_ps(_mm512_maskz_loadu_ps(FirstLanes(rows), coordY + y16), _mm512_set1_ps(cy));
    _mm512_store_ps(dy2s, _mm512_mul_ps(dy, dy));
    for (int r = 0; r < rows; ++r) {
      const __m512 dy2 = _mm512_set1_ps(dy2s[r]);
#pragma GCC unroll 4
      for (int g = 0; g < kGroups; ++g) {
        AddGroupAt16<kColor, kWeight, kSigned, kBones, kWhole>(b, dx2[g], dy2, p, red, green, blue, weight, bones,
                                                               x + 16 * g, live[g]);
      }
      p += step;
      if (kBones) bones.Step(step);
      if (kColor) {
        red += step;
        green += step;
        blue += step;
      }
      if (kWeight) weight += step;
    }
  }
}

// AddBallAtFixedX16 with whole-width memory access where the last group stays in the padding.
template <bool kColor, bool kWeight, bool kSigned, bool kBones, int kGroups>
void AddBallAtFixedX16Whole(const PowerLayerJob& j, int x, int x1, int y0, int y1) {
  if (x + 16 * (kGroups - 1) + 8 <= j.nx) {
    AddBallAtFixedX16<kColor, kWeight, kSigned, kBones, true, kGroups>(j, x, x1, y0, y1);
  } else {
    AddBallAtFixedX16<kColor, kWeight, kSigned, kBones, false, kGroups>(j, x, x1, y0, y1);
  }
}

// kSigned: the ball's power may be below zero or not finite, or its colour not finite, so a colour
// channel takes c x power only where the power is positive. Otherwise the power is +0, -0 or
// positive, c x power is +-0 where it is not positive, and adding +-0 leaves a sum as it is.
//
// Each row's first group runs whatever its span, with no lanes where the span is empty: most
// spans fit in one group, and a branch on the span's length, which varies from row to row, would
// cost more than the group.
//
// When the union of the rows' spans fits in up to four groups, as it does for most balls, and the
// rows lie a fixed step apart, every row runs those groups instead (AddBallAtFixedX16): no per-row
// spans, masks, row tables or loop exits.
template <bool kColor, bool kWeight, bool kSigned, bool kBones>
void AddBall16(const PowerLayerJob& j) {
  int ux0 = 0, ux1 = -1, ry0 = 0, ry1 = -1;
  if (j.y0 > j.y1 || !UnionOfRowSpans(j, ux0, ux1, ry0, ry1)) return;
  switch (j.rowStep != 0 ? (ux1 - ux0) / 16 : -1) {
    case 0: return AddBallAtFixedX16Whole<kColor, kWeight, kSigned, kBones, 1>(j, ux0, ux1, ry0, ry1);
    case 1: return AddBallAtFixedX16Whole<kColor, kWeight, kSigned, kBones, 2>(j, ux0, ux1, ry0, ry1);
    case 2: return AddBallAtFixedX16Whole<kColor, kWeight, kSigned, kBones, 3>(j, ux0, ux1, ry0, ry1);
    case 3: return AddBallAtFixedX16Whole<kColor, kWeight, kSigned, kBones, 4>(j, ux0, ux1, ry0, ry1);
    default: break;
  }
  const BallLanes16 b(j);
  const float* coordX = j.coordX;
  alignas(64) int spanLo[16], spanHi[16];
  alignas(64) float spanDy2[16];
  for (int y16 = j.y0; y16 <= j.y1; y16 += 16) {
    RowSpans16(j, y16, spanLo, spanHi, spanDy2);
    const int rowsHere = j.y1 - y16 + 1 < 16 ? j.y1 - y16 + 1 : 16;
    for (int r = 0; r < rowsHere; ++r) {
      const int y = y16 + r, x0 = spanLo[r], x1 = spanHi[r];
      const __m512 dy2 = _mm512_set1_ps(spanDy2[r]);
      float* p = j.rows[y];
      float* red = kColor ? j.colorRows[0][y] : nullptr;
      float* green = kColor ? j.colorRows[1][y] : nullptr;
      float* blue = kColor ? j.colorRows[2][y] : nullptr;
      float* weight = kWeight ? j.colorRows[3][y] : nullptr;
      const BoneRows16 bones(j, y);
      int x = x0;
      do {
        const __mmask16 live = FirstLanes(x1 - x + 1);
        if (x + 8 <= j.nx) {
          AddGroup16<kColor, kWeight, kSigned, kBones, true>(b, coordX, dy2, p, red, green, blue, weight, bones, x,
                                                             live);
        } else {
          AddGroup16<kColor, kWeight, kSigned, kBones, false>(b, coordX, dy2, p, red, green, blue, weight, bones, x,
                                                              live);
        }
        x += 16;
      } while (x <= x1);
    }
  }
}

template <bool kBones>
void AddBallToLayer16With(const PowerLayerJob& j) {
  const bool plain = j.plain;
  if (!j.colorRows[0]) {
    if (plain) {
      AddBall16<false, false, false, kBones>(j);
    } else {
      AddBall16<false, false, true, kBones>(j);
    }
  } else if (j.colorRows[3]) {
    if (plain) {
      AddBall16<true, true, false, kBones>(j);
    } else {
      AddBall16<true, true, true, kBones>(j);
    }
  } else if (plain) {
    AddBall16<true, false, false, kBones>(j);
  } else {
    AddBall16<true, false, true, kBones>(j);
  }
}

void AddBallToLayer16(const PowerLayerJob& j) {
  if (j.boneRows[0]) {
    AddBallToLayer16With<true>(j);
  } else {
    AddBallToLayer16With<false>(j);
  }
}

constexpr PowerKernel kSixteenWide{"sixteen-wide", 16, AddBallToLayer16};

}  // namespace

extern const PowerKernel* const kSixteenWidePowerKernel = &kSixteenWide;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const PowerKernel* const kSixteenWidePowerKernel = nullptr;
}  // namespace metaball_detail

#endif
