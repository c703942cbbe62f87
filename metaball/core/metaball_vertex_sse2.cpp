// The four-wide vertex attribute pass (SSE2). Same operations, in the same order, as the
// eight-wide pass and as the one-at-a-time loop in metaball_surface.cpp.
#include "metaball/core/metaball_vertex_batch.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace metaball_detail {

namespace {

// With a mask from a compare this acts as a per-lane choice without a branch; both inputs are
// evaluated first.
inline __m128 Select4(__m128 m, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
// Adds x and y before z, with every product rounded on its own, so a lane matches the same vertex
// computed at another width.
inline __m128 Dot4(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}
// t weighs b and ta weighs a: a = 2, b = 4, t = 0.25 gives 1 + 1.5 = 2.5.
inline __m128 Lerp4(__m128 t, __m128 ta, __m128 b, __m128 a) { return _mm_add_ps(_mm_mul_ps(t, b), _mm_mul_ps(ta, a)); }

// A grid point's gradient scaled to unit length where it is long enough, else left as it is.
inline void UnitGradient4(const float* gx, const float* gy, const float* gz, __m128 gradMin, __m128& x, __m128& y,
                          __m128& z) {
  // These loads need 16-byte alignment, so the caller's index must be a multiple of 4.
  x = _mm_load_ps(gx), y = _mm_load_ps(gy), z = _mm_load_ps(gz);
  const __m128 len2 = Dot4(x, y, z, x, y, z);
  // The compare is strict and false for NaN. With gradMin at 0, a zero gradient fails it and stays
  // zero instead of becoming 0 / 0.
  const __m128 len = _mm_sqrt_ps(len2), longEnough = _mm_cmpgt_ps(len2, gradMin);
  x = Select4(longEnough, _mm_div_ps(x, len), x);
  y = Select4(longEnough, _mm_div_ps(y, len), y);
  z = Select4(longEnough, _mm_div_ps(z, len), z);
}

// Can start where a wider pass stopped, as long as i is a multiple of 4: from i = 16 with n = 21
// it computes 16..19 and returns 20.
int ComputeBatch4(VertexBatch& B, const VertexBatchParams& p, int i, int n) {
  const __m128 T4 = _mm_set1_ps(p.threshold), one = _mm_set1_ps(1.f), zero = _mm_setzero_ps();
  const __m128 gradMin = _mm_set1_ps(p.gradientMin), normalMin = _mm_set1_ps(p.normalMin);
  const __m128 ux = _mm_set1_ps(p.uDir[0]), uy = _mm_set1_ps(p.uDir[1]), uz = _mm_set1_ps(p.uDir[2]);
  const __m128 vx = _mm_set1_ps(p.vDir[0]), vy = _mm_set1_ps(p.vDir[1]), vz = _mm_set1_ps(p.vDir[2]);
  const __m128 ox = _mm_set1_ps(p.uvOffset[0]), oy = _mm_set1_ps(p.uvOffset[1]), oz = _mm_set1_ps(p.uvOffset[2]);
  // Negation flips the sign bit only.
  const __m128 flip = p.reverse ? zero : _mm_set1_ps(-0.f);
  for (; i + 4 <= n; i += 4) {
    const __m128 pa = _mm_load_ps(B.pa + i), pb = _mm_load_ps(B.pb + i);
    // Works whichever end has the higher power: threshold 1, pa = 3 and pb = 0 give -2 / -3, about
    // 0.667 of the way from a to b.
    const __m128 t = _mm_div_ps(_mm_sub_ps(T4, pa), _mm_sub_ps(pb, pa));
    const __m128 ta = _mm_sub_ps(one, t);
    _mm_store_ps(B.t + i, t);
    const __m128 X = Lerp4(t, ta, _mm_load_ps(B.bx + i), _mm_load_ps(B.ax + i));
    const __m128 Y = Lerp4(t, ta, _mm_load_ps(B.by + i), _mm_load_ps(B.ay + i));
    const __m128 Z = Lerp4(t, ta, _mm_load_ps(B.bz + i), _mm_load_ps(B.az + i));
    _mm_store_ps(B.px + i, X);
    _mm_store_ps(B.py + i, Y);
    _mm_store_ps(B.pz + i, Z);
    const __m128 wx = _mm_add_ps(X, ox), wy = _mm_add_ps(Y, oy), wz = _mm_add_ps(Z, oz);
    _mm_store_ps(B.u + i, Dot4(wx, wy, wz, ux, uy, uz));
    _mm_store_ps(B.v + i, Dot4(wx, wy, wz, vx, vy, vz));
    __m128 gax, gay, gaz, gbx, gby, gbz;
    UnitGradient4(B.gax + i, B.gay + i, B.gaz + i, gradMin, gax, gay, gaz);
    UnitGradient4(B.gbx + i, B.gby + i, B.gbz + i, gradMin, gbx, gby, gbz);
    const __m128 nx0 = Lerp4(t, ta, gbx, gax), ny0 = Lerp4(t, ta, gby, gay), nz0 = Lerp4(t, ta, gbz, gaz);
    const __m128 ln = _mm_sqrt_ps(Dot4(nx0, ny0, nz0, nx0, ny0, nz0));
    // Unlike gradMin, normalMin is compared with the length itself, not its square.
    const __m128 kn = _mm_cmpgt_ps(ln, normalMin);
    // The mask turns a too short normal into zero before the sign flip, so it ends as -0 unless
    // reverse is set.
    _mm_store_ps(B.nx + i, _mm_xor_ps(_mm_and_ps(kn, _mm_div_ps(nx0, ln)), flip));
    _mm_store_ps(B.ny + i, _mm_xor_ps(_mm_and_ps(kn, _mm_div_ps(ny0, ln)), flip));
    _mm_store_ps(B.nz + i, _mm_xor_ps(_mm_and_ps(kn, _mm_div_ps(nz0, ln)), flip));
    if (p.withColor) {
      // Entry 3 holds the weight by which the other three are already multiplied. Both are
      // interpolated before dividing: a blended red of 2 over a weight of 4 gives 0.5.
      const __m128 w = Lerp4(t, ta, _mm_load_ps(B.cb[3] + i), _mm_load_ps(B.ca[3] + i));
      const __m128 white = _mm_cmple_ps(w, zero);
      for (int c = 0; c < 3; ++c) {
        const __m128 wc = Lerp4(t, ta, _mm_load_ps(B.cb[c] + i), _mm_load_ps(B.ca[c] + i));
        _mm_store_ps(B.col[c] + i, Select4(white, one, _mm_div_ps(wc, w)));
      }
    }
  }
  return i;
}

}  // namespace

extern const VertexBatchComputer kFourWideVertexBatch = ComputeBatch4;

}  // namespace metaball_detail

#else

namespace metaball_detail {
// The null keeps the symbol defined in builds without SSE2, so callers can test it at run time.
extern const VertexBatchComputer kFourWideVertexBatch = nullptr;
}  // namespace metaball_detail

#endif
