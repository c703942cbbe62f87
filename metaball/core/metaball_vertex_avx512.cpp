// The sixteen-wide vertex attribute pass (AVX-512). Same operations, in the same order, as the
// eight-wide pass in metaball_vertex_avx2.cpp; the batch's last group is masked, so the pass
// computes every vertex of the batch.
#include "metaball/core/metaball_vertex_batch.h"

#if defined(__AVX512F__)
#include "metaball/core/metaball_avx512.h"

namespace metaball_detail {

namespace {

// The batch's lists as groups of sixteen: kWhole when all sixteen lanes are vertices of the batch,
// else only the `live` ones are read and written.
template <bool kWhole>
struct Lanes {
  __mmask16 live;
  __m512 Load(const float* p) const { return kWhole ? _mm512_loadu_ps(p) : _mm512_maskz_loadu_ps(live, p); }
  void Store(float* p, __m512 v) const {
    if (kWhole) {
      _mm512_storeu_ps(p, v);
    } else {
      _mm512_mask_storeu_ps(p, live, v);
    }
  }
};

inline __m512 Dot(__m512 ax, __m512 ay, __m512 az, __m512 bx, __m512 by, __m512 bz) {
  return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ax, bx), _mm512_mul_ps(ay, by)), _mm512_mul_ps(az, bz));
}
inline __m512 Lerp(__m512 t, __m512 ta, __m512 b, __m512 a) {
  return _mm512_add_ps(_mm512_mul_ps(t, b), _mm512_mul_ps(ta, a));
}
// Flips the sign bits of `flip` (AVX-512F has no float xor).
inline __m512 FlipSign(__m512 v, __m512i flip) {
  return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v), flip));
}

// A grid point's gradient scaled to unit length where it is long enough, else left as it is.
template <bool kWhole>
inline void UnitGradient(const Lanes<kWhole>& L, const float* gx, const float* gy, const float* gz, __m512 gradMin,
                         __m512& x, __m512& y, __m512& z) {
  x = L.Load(gx), y = L.Load(gy), z = L.Load(gz);
  const __m512 len2 = Dot(x, y, z, x, y, z);
  const __m512 len = _mm512_sqrt_ps(len2);
  const __mmask16 longEnough = _mm512_cmp_ps_mask(len2, gradMin, _CMP_GT_OQ);
  x = _mm512_mask_div_ps(x, longEnough, x, len);
  y = _mm512_mask_div_ps(y, longEnough, y, len);
  z = _mm512_mask_div_ps(z, longEnough, z, len);
}

template <bool kWhole>
void ComputeGroup16(VertexBatch& B, const VertexBatchParams& p, int i, const Lanes<kWhole>& L) {
  const __m512 T16 = _mm512_set1_ps(p.threshold), one = _mm512_set1_ps(1.f), zero = _mm512_setzero_ps();
  const __m512 gradMin = _mm512_set1_ps(p.gradientMin), normalMin = _mm512_set1_ps(p.normalMin);
  // Negation flips the sign bit only.
  const __m512i flip = _mm512_set1_epi32(p.reverse ? 0 : static_cast<int>(0x80000000u));
  const __m512 pa = L.Load(B.pa + i), pb = L.Load(B.pb + i);
  const __m512 t = _mm512_div_ps(_mm512_sub_ps(T16, pa), _mm512_sub_ps(pb, pa));
  const __m512 ta = _mm512_sub_ps(one, t);
  L.Store(B.t + i, t);
  const __m512 X = Lerp(t, ta, L.Load(B.bx + i), L.Load(B.ax + i));
  const __m512 Y = Lerp(t, ta, L.Load(B.by + i), L.Load(B.ay + i));
  const __m512 Z = Lerp(t, ta, L.Load(B.bz + i), L.Load(B.az + i));
  L.Store(B.px + i, X);
  L.Store(B.py + i, Y);
  L.Store(B.pz + i, Z);
  const __m512 wx = _mm512_add_ps(X, _mm512_set1_ps(p.uvOffset[0])),
               wy = _mm512_add_ps(Y, _mm512_set1_ps(p.uvOffset[1])),
               wz = _mm512_add_ps(Z, _mm512_set1_ps(p.uvOffset[2]));
  L.Store(B.u + i, Dot(wx, wy, wz, _mm512_set1_ps(p.uDir[0]), _mm512_set1_ps(p.uDir[1]), _mm512_set1_ps(p.uDir[2])));
  L.Store(B.v + i, Dot(wx, wy, wz, _mm512_set1_ps(p.vDir[0]), _mm512_set1_ps(p.vDir[1]), _mm512_set1_ps(p.vDir[2])));
  __m512 gax, gay, gaz, gbx, gby, gbz;
  UnitGradient(L, B.gax + i, B.gay + i, B.gaz + i, gradMin, gax, gay, gaz);
  UnitGradient(L, B.gbx + i, B.gby + i, B.gbz + i, gradMin, gbx, gby, gbz);
  const __m512 nx0 = Lerp(t, ta, gbx, gax), ny0 = Lerp(t, ta, gby, gay), nz0 = Lerp(t, ta, gbz, gaz);
  const __m512 ln = _mm512_sqrt_ps(Dot(nx0, ny0, nz0, nx0, ny0, nz0));
  const __mmask16 kn = _mm512_cmp_ps_mask(ln, normalMin, _CMP_GT_OQ);
  L.Store(B.nx + i, FlipSign(_mm512_maskz_div_ps(kn, nx0, ln), flip));
  L.Store(B.ny + i, FlipSign(_mm512_maskz_div_ps(kn, ny0, ln), flip));
  L.Store(B.nz + i, FlipSign(_mm512_maskz_div_ps(kn, nz0, ln), flip));
  if (p.withColor) {
    const __m512 w = Lerp(t, ta, L.Load(B.cb[3] + i), L.Load(B.ca[3] + i));
    const __mmask16 white = _mm512_cmp_ps_mask(w, zero, _CMP_LE_OQ);
    for (int c = 0; c < 3; ++c) {
      const __m512 wc = Lerp(t, ta, L.Load(B.cb[c] + i), L.Load(B.ca[c] + i));
      L.Store(B.col[c] + i, _mm512_mask_blend_ps(white, _mm512_div_ps(wc, w), one));
    }
  }
}

int ComputeBatch16(VertexBatch& B, const VertexBatchParams& p, int i, int n) {
  for (; i + 16 <= n; i += 16) ComputeGroup16(B, p, i, Lanes<true>{0xFFFF});
  if (i < n) ComputeGroup16(B, p, i, Lanes<false>{static_cast<__mmask16>((1u << (n - i)) - 1u)});
  return n;
}

}  // namespace

extern const VertexBatchComputer kSixteenWideVertexBatch = ComputeBatch16;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const VertexBatchComputer kSixteenWideVertexBatch = nullptr;
}  // namespace metaball_detail

#endif
