// The eight-wide vertex attribute pass (AVX2). Same operations, in the same order, as the
// four-wide pass in metaball_vertex_sse2.cpp.
#include "metaball/core/metaball_vertex_batch.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace metaball_detail {

namespace {

// Picks bit by bit, so each lane of m must be all ones or all zeros, as the compares give. Both a
// and b are already computed, and a bad quotient in an unpicked lane is dropped here.
inline __m256 Select(__m256 m, __m256 a, __m256 b) { return _mm256_or_ps(_mm256_and_ps(m, a), _mm256_andnot_ps(m, b)); }
// The grouping (x + y) + z and the separate multiply and add are part of the result: a fused or
// reordered sum rounds differently and would break bit equality with the other widths.
inline __m256 Dot(__m256 ax, __m256 ay, __m256 az, __m256 bx, __m256 by, __m256 bz) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ax, bx), _mm256_mul_ps(ay, by)), _mm256_mul_ps(az, bz));
}
// Expects ta = 1 - t. The form a + t * (b - a) would round differently.
inline __m256 Lerp(__m256 t, __m256 ta, __m256 b, __m256 a) {
  return _mm256_add_ps(_mm256_mul_ps(t, b), _mm256_mul_ps(ta, a));
}

// A grid point's gradient scaled to unit length where it is long enough, else left as it is.
inline void UnitGradient(const float* gx, const float* gy, const float* gz, __m256 gradMin, __m256& x, __m256& y,
                         __m256& z) {
  // Aligned loads need 32-byte addresses, which the batch arrays give when the index is a multiple
  // of 8.
  x = _mm256_load_ps(gx), y = _mm256_load_ps(gy), z = _mm256_load_ps(gz);
  const __m256 len2 = Dot(x, y, z, x, y, z);
  // The test is on the squared length while the division uses the root: (3, 0, 4) has len2 25 and
  // len 5, giving (0.6, 0, 0.8).
  const __m256 len = _mm256_sqrt_ps(len2), longEnough = _mm256_cmp_ps(len2, gradMin, _CMP_GT_OQ);
  x = Select(longEnough, _mm256_div_ps(x, len), x);
  y = Select(longEnough, _mm256_div_ps(y, len), y);
  z = Select(longEnough, _mm256_div_ps(z, len), z);
}

// Expects i to be a multiple of 8. From i = 0 with n = 21 it computes 0..15 and returns 16,
// leaving five vertices to the caller.
int ComputeBatch8(VertexBatch& B, const VertexBatchParams& p, int i, int n) {
  const __m256 T8 = _mm256_set1_ps(p.threshold), one = _mm256_set1_ps(1.f), zero = _mm256_setzero_ps();
  const __m256 gradMin = _mm256_set1_ps(p.gradientMin), normalMin = _mm256_set1_ps(p.normalMin);
  const __m256 ux = _mm256_set1_ps(p.uDir[0]), uy = _mm256_set1_ps(p.uDir[1]), uz = _mm256_set1_ps(p.uDir[2]);
  const __m256 vx = _mm256_set1_ps(p.vDir[0]), vy = _mm256_set1_ps(p.vDir[1]), vz = _mm256_set1_ps(p.vDir[2]);
  const __m256 ox = _mm256_set1_ps(p.uvOffset[0]), oy = _mm256_set1_ps(p.uvOffset[1]),
               oz = _mm256_set1_ps(p.uvOffset[2]);
  // Negation flips the sign bit only.
  const __m256 flip = p.reverse ? zero : _mm256_set1_ps(-0.f);
  for (; i + 8 <= n; i += 8) {
    const __m256 pa = _mm256_load_ps(B.pa + i), pb = _mm256_load_ps(B.pb + i);
    const __m256 t = _mm256_div_ps(_mm256_sub_ps(T8, pa), _mm256_sub_ps(pb, pa));
    const __m256 ta = _mm256_sub_ps(one, t);
    _mm256_store_ps(B.t + i, t);
    const __m256 X = Lerp(t, ta, _mm256_load_ps(B.bx + i), _mm256_load_ps(B.ax + i));
    const __m256 Y = Lerp(t, ta, _mm256_load_ps(B.by + i), _mm256_load_ps(B.ay + i));
    const __m256 Z = Lerp(t, ta, _mm256_load_ps(B.bz + i), _mm256_load_ps(B.az + i));
    _mm256_store_ps(B.px + i, X);
    _mm256_store_ps(B.py + i, Y);
    _mm256_store_ps(B.pz + i, Z);
    // The offset moves only the uv projection; the stored position stays without it.
    const __m256 wx = _mm256_add_ps(X, ox), wy = _mm256_add_ps(Y, oy), wz = _mm256_add_ps(Z, oz);
    _mm256_store_ps(B.u + i, Dot(wx, wy, wz, ux, uy, uz));
    _mm256_store_ps(B.v + i, Dot(wx, wy, wz, vx, vy, vz));
    __m256 gax, gay, gaz, gbx, gby, gbz;
    UnitGradient(B.gax + i, B.gay + i, B.gaz + i, gradMin, gax, gay, gaz);
    UnitGradient(B.gbx + i, B.gby + i, B.gbz + i, gradMin, gbx, gby, gbz);
    // Blending unit gradients shortens them: (1, 0, 0) and (0, 1, 0) at t = 0.5 give length about
    // 0.707, hence the second normalisation.
    const __m256 nx0 = Lerp(t, ta, gbx, gax), ny0 = Lerp(t, ta, gby, gay), nz0 = Lerp(t, ta, gbz, gaz);
    const __m256 ln = _mm256_sqrt_ps(Dot(nx0, ny0, nz0, nx0, ny0, nz0));
    const __m256 kn = _mm256_cmp_ps(ln, normalMin, _CMP_GT_OQ);
    _mm256_store_ps(B.nx + i, _mm256_xor_ps(_mm256_and_ps(kn, _mm256_div_ps(nx0, ln)), flip));
    _mm256_store_ps(B.ny + i, _mm256_xor_ps(_mm256_and_ps(kn, _mm256_div_ps(ny0, ln)), flip));
    _mm256_store_ps(B.nz + i, _mm256_xor_ps(_mm256_and_ps(kn, _mm256_div_ps(nz0, ln)), flip));
    if (p.withColor) {
      const __m256 w = Lerp(t, ta, _mm256_load_ps(B.cb[3] + i), _mm256_load_ps(B.ca[3] + i));
      // A weight of zero or less selects white, which also discards the quotient by zero.
      const __m256 white = _mm256_cmp_ps(w, zero, _CMP_LE_OQ);
      for (int c = 0; c < 3; ++c) {
        const __m256 wc = Lerp(t, ta, _mm256_load_ps(B.cb[c] + i), _mm256_load_ps(B.ca[c] + i));
        _mm256_store_ps(B.col[c] + i, Select(white, one, _mm256_div_ps(wc, w)));
      }
    }
  }
  return i;
}

}  // namespace

// ComputeBatch8 has internal linkage, so other files reach it through this pointer.
extern const VertexBatchComputer kEightWideVertexBatch = ComputeBatch8;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const VertexBatchComputer kEightWideVertexBatch = nullptr;
}  // namespace metaball_detail

#endif
