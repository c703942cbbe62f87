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

// A group's attributes: position, uv, normal and (with colour) colour.
struct Attributes16 {
  __m512 x, y, z, u, v, nx, ny, nz, col[3];
};

template <bool kWhole>
Attributes16 ComputeGroup16(VertexBatch& B, const VertexBatchParams& p, int i, const Lanes<kWhole>& L) {
  Attributes16 r;
  const __m512 T16 = _mm512_set1_ps(p.threshold), one = _mm512_set1_ps(1.f), zero = _mm512_setzero_ps();
  const __m512 gradMin = _mm512_set1_ps(p.gradientMin), normalMin = _mm512_set1_ps(p.normalMin);
  // Negation flips the sign bit only.
  const __m512i flip = _mm512_set1_epi32(p.reverse ? 0 : static_cast<int>(0x80000000u));
  const __m512 pa = L.Load(B.pa + i), pb = L.Load(B.pb + i);
  const __m512 t = _mm512_div_ps(_mm512_sub_ps(T16, pa), _mm512_sub_ps(pb, pa));
  const __m512 ta = _mm512_sub_ps(one, t);
  L.Store(B.t + i, t);
  r.x = Lerp(t, ta, L.Load(B.bx + i), L.Load(B.ax + i));
  r.y = Lerp(t, ta, L.Load(B.by + i), L.Load(B.ay + i));
  r.z = Lerp(t, ta, L.Load(B.bz + i), L.Load(B.az + i));
  const __m512 wx = _mm512_add_ps(r.x, _mm512_set1_ps(p.uvOffset[0])),
               wy = _mm512_add_ps(r.y, _mm512_set1_ps(p.uvOffset[1])),
               wz = _mm512_add_ps(r.z, _mm512_set1_ps(p.uvOffset[2]));
  r.u = Dot(wx, wy, wz, _mm512_set1_ps(p.uDir[0]), _mm512_set1_ps(p.uDir[1]), _mm512_set1_ps(p.uDir[2]));
  r.v = Dot(wx, wy, wz, _mm512_set1_ps(p.vDir[0]), _mm512_set1_ps(p.vDir[1]), _mm512_set1_ps(p.vDir[2]));
  __m512 gax, gay, gaz, gbx, gby, gbz;
  UnitGradient(L, B.gax + i, B.gay + i, B.gaz + i, gradMin, gax, gay, gaz);
  UnitGradient(L, B.gbx + i, B.gby + i, B.gbz + i, gradMin, gbx, gby, gbz);
  const __m512 nx0 = Lerp(t, ta, gbx, gax), ny0 = Lerp(t, ta, gby, gay), nz0 = Lerp(t, ta, gbz, gaz);
  const __m512 ln = _mm512_sqrt_ps(Dot(nx0, ny0, nz0, nx0, ny0, nz0));
  const __mmask16 kn = _mm512_cmp_ps_mask(ln, normalMin, _CMP_GT_OQ);
  r.nx = FlipSign(_mm512_maskz_div_ps(kn, nx0, ln), flip);
  r.ny = FlipSign(_mm512_maskz_div_ps(kn, ny0, ln), flip);
  r.nz = FlipSign(_mm512_maskz_div_ps(kn, nz0, ln), flip);
  if (p.withColor) {
    const __m512 w = Lerp(t, ta, L.Load(B.cb[3] + i), L.Load(B.ca[3] + i));
    const __mmask16 white = _mm512_cmp_ps_mask(w, zero, _CMP_LE_OQ);
    for (int c = 0; c < 3; ++c) {
      const __m512 wc = Lerp(t, ta, L.Load(B.cb[c] + i), L.Load(B.ca[c] + i));
      r.col[c] = _mm512_mask_blend_ps(white, _mm512_div_ps(wc, w), one);
    }
  } else {
    r.col[0] = r.col[1] = r.col[2] = zero;
  }
  return r;
}

template <bool kWhole>
void StoreGroup16(VertexBatch& B, int i, const Lanes<kWhole>& L, const Attributes16& r, bool withColor) {
  L.Store(B.px + i, r.x);
  L.Store(B.py + i, r.y);
  L.Store(B.pz + i, r.z);
  L.Store(B.u + i, r.u);
  L.Store(B.v + i, r.v);
  L.Store(B.nx + i, r.nx);
  L.Store(B.ny + i, r.ny);
  L.Store(B.nz + i, r.nz);
  if (withColor) {
    for (int c = 0; c < 3; ++c) L.Store(B.col[c] + i, r.col[c]);
  }
}

int ComputeBatch16(VertexBatch& B, const VertexBatchParams& p, int i, int n) {
  for (; i + 16 <= n; i += 16)
    StoreGroup16(B, i, Lanes<true>{0xFFFF}, ComputeGroup16(B, p, i, Lanes<true>{0xFFFF}), p.withColor);
  if (i < n) {
    const Lanes<false> L{static_cast<__mmask16>((1u << (n - i)) - 1u)};
    StoreGroup16(B, i, L, ComputeGroup16(B, p, i, L), p.withColor);
  }
  return n;
}

// Sixteen floats at `out`, only the `keep` ones (a whole store where all are kept).
inline void StoreFloats(float* out, __mmask16 keep, __m512 v) {
  if (keep == 0xFFFF) {
    _mm512_storeu_ps(out, v);
  } else {
    _mm512_mask_storeu_ps(out, keep, v);
  }
}

// The first `floats` of 16 * q .. 16 * q + 15, as a store mask.
inline __mmask16 FirstFloats(int floats, int q) {
  const int n = floats - 16 * q;
  return n >= 16  ? static_cast<__mmask16>(0xFFFF)
         : n <= 0 ? static_cast<__mmask16>(0)
                  : static_cast<__mmask16>((1u << n) - 1u);
}

// Lane indices that lay sixteen vectors of three components out as 48 consecutive floats: float f
// of the list is component f % 3 of vertex f / 3. For each sixteen floats, the index into the first
// two components (x in 0..15, y in 16..31) and into the third, and which floats are third ones.
struct Interleave3 {
  __m512i xy[3], z[3];
  __mmask16 isZ[3];
  Interleave3() {
    for (int q = 0; q < 3; ++q) {
      alignas(64) int32_t a[16], b[16];
      unsigned m = 0;
      for (int l = 0; l < 16; ++l) {
        const int f = 16 * q + l, k = f / 3, c = f % 3;
        a[l] = c == 1 ? 16 + k : k;
        b[l] = k;
        if (c == 2) m |= 1u << l;
      }
      xy[q] = _mm512_load_si512(a);
      z[q] = _mm512_load_si512(b);
      isZ[q] = static_cast<__mmask16>(m);
    }
  }
};

// Sixteen vertices' three components into the list at `out`, the first `count` vertices only.
inline void WriteVec3(const Interleave3& I, __m512 x, __m512 y, __m512 z, float* out, int count) {
  for (int q = 0; q < 3; ++q) {
    const __mmask16 keep = FirstFloats(3 * count, q);
    if (!keep) break;
    const __m512 v = _mm512_mask_permutexvar_ps(_mm512_permutex2var_ps(x, I.xy[q], y), I.isZ[q], I.z[q], z);
    StoreFloats(out + 16 * q, keep, v);
  }
}

// The attribute pass and the mesh lists' writing at once: each group of sixteen vertices goes from
// registers into the lists, as rows of three (positions, normals), two (uv) and four (colours, alpha
// 1) floats.
void WriteBatch16(VertexBatch& B, const VertexBatchParams& p, int n, const VertexBatchOut& out) {
  static const Interleave3 I3;
  const __m512i iota = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // uv: float f is u (even) or v (odd) of vertex f / 2; colours: float f is r, g, b or 1 of vertex f / 4.
  const __m512i half = _mm512_srli_epi32(iota, 1), quarter = _mm512_srli_epi32(iota, 2);
  const __m512i uvIndex = _mm512_or_si512(half, _mm512_slli_epi32(_mm512_and_si512(iota, _mm512_set1_epi32(1)), 4));
  const __m512i lane4 = _mm512_and_si512(iota, _mm512_set1_epi32(3));
  const __mmask16 isB = _mm512_cmpeq_epi32_mask(lane4, _mm512_set1_epi32(2));
  const __mmask16 isA = _mm512_cmpeq_epi32_mask(lane4, _mm512_set1_epi32(3));
  const __m512 one = _mm512_set1_ps(1.f);
  for (int i = 0; i < n; i += 16) {
    const int count = n - i < 16 ? n - i : 16;
    Attributes16 r;
    if (count == 16) {
      r = ComputeGroup16(B, p, i, Lanes<true>{0xFFFF});
    } else {
      r = ComputeGroup16(B, p, i, Lanes<false>{static_cast<__mmask16>((1u << count) - 1u)});
    }
    WriteVec3(I3, r.x, r.y, r.z, out.positions + 3 * i, count);
    WriteVec3(I3, r.nx, r.ny, r.nz, out.normals + 3 * i, count);
    for (int q = 0; q < 2; ++q) {
      const __mmask16 keep = FirstFloats(2 * count, q);
      if (!keep) break;
      const __m512i at = _mm512_add_epi32(uvIndex, _mm512_set1_epi32(8 * q));
      StoreFloats(out.uv + 2 * i + 16 * q, keep, _mm512_permutex2var_ps(r.u, at, r.v));
    }
    if (out.colors) {
      for (int q = 0; q < 4; ++q) {
        const __mmask16 keep = FirstFloats(4 * count, q);
        if (!keep) break;
        // Vertex 4 q + lane / 4: red (16 + 0), green (lane % 4 == 1), blue, then alpha 1.
        const __m512i k = _mm512_add_epi32(quarter, _mm512_set1_epi32(4 * q));
        const __m512i rg = _mm512_or_si512(k, _mm512_slli_epi32(_mm512_and_si512(lane4, _mm512_set1_epi32(1)), 4));
        __m512 v = _mm512_permutex2var_ps(r.col[0], rg, r.col[1]);
        v = _mm512_mask_permutexvar_ps(v, isB, k, r.col[2]);
        v = _mm512_mask_mov_ps(v, isA, one);
        StoreFloats(out.colors + 4 * i + 16 * q, keep, v);
      }
    }
  }
}

}  // namespace

extern const VertexBatchComputer kSixteenWideVertexBatch = ComputeBatch16;
extern const VertexBatchWriter kSixteenWideVertexWriter = WriteBatch16;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const VertexBatchComputer kSixteenWideVertexBatch = nullptr;
extern const VertexBatchWriter kSixteenWideVertexWriter = nullptr;
}  // namespace metaball_detail

#endif
