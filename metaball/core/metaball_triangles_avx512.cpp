// The triangle pass with AVX-512: a cube's triangles copied as one permutation of the 32 vertex
// slots around it, so no cube loads its slots one by one or branches on how many triangles it has.
#include "metaball/core/metaball_triangles.h"

#if defined(__AVX512F__)
#include "metaball/core/metaball_avx512.h"

namespace metaball_detail {

namespace {

// Room for a word's triangles: five per cube, and the sixteen entries the last cube's store writes.
constexpr size_t kWordRoom = 15 * 64 + 16;

// Case number of the cube at bit b of a word (as CubeCase in metaball_triangles.cpp).
inline uint32_t WindowCubeCase(uint64_t r0, uint64_t r1, uint64_t r2, uint64_t r3, int b,
                               const uint64_t* const next[4]) {
  if (b < 63) {
    return static_cast<uint32_t>(((r0 >> b) & 3) | (((r1 >> b) & 3) << 2) | (((r2 >> b) & 3) << 4) |
                                 (((r3 >> b) & 3) << 6));
  }
  const uint64_t lo = (r0 >> 63) | ((r1 >> 63) << 2) | ((r2 >> 63) << 4) | ((r3 >> 63) << 6);
  const uint64_t hi = ((*next[0] & 1) << 1) | ((*next[1] & 1) << 3) | ((*next[2] & 1) << 5) | ((*next[3] & 1) << 7);
  return static_cast<uint32_t>(lo | hi);
}

// Eight slots from p and eight from q as one register.
inline __m512i TwoRuns(const uint32_t* p, const uint32_t* q) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), 1);
}

// The triangles of a word's mixed cubes, written from `out` on; returns the end. caseOf(b) is the
// case number of the cube at bit b, `wordSlots` the slot of the word's first point.
template <class CaseOf>
inline uint32_t* WordTriangles(uint64_t mixed, const CaseOf& caseOf, const CaseWindow* windows,
                               const uint32_t* wordSlots, ptrdiff_t up, ptrdiff_t across, uint32_t* out) {
  while (mixed) {
    const int b = __builtin_ctzll(mixed);
    mixed &= mixed - 1;
    const CaseWindow& cw = windows[caseOf(b)];
    const uint32_t* base = wordSlots + b * 3;
    const __m512i lower = TwoRuns(base, base + across), upper = TwoRuns(base + up, base + up + across);
    const __m512i place = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&cw)));
    _mm512_storeu_si512(out, _mm512_permutex2var_epi32(lower, place, upper));
    out += cw.count;
  }
  return out;
}

// Rows of one word (nx <= 64): the word after a row's is its padding, which is zero, and no cube's
// +X corner lies in it; a cube row's upper rows are the next one's lower rows.
size_t OneWordTriangles(const CubeLayer& L, TriangleList& list, size_t count) {
  const CaseWindow* windows = CaseWindows();
  const size_t W = static_cast<size_t>(L.rowWords);
  const ptrdiff_t up = L.toAbove, across = static_cast<ptrdiff_t>(L.nx) * 3;
  const uint64_t valid = L.validX[0];
  uint64_t b0 = L.below[0], u0 = L.above[0];
  for (int y = 0; y + 1 < L.ny; ++y) {
    const uint64_t b1 = L.below[(y + 1) * W], u1 = L.above[(y + 1) * W];
    const uint64_t any = b0 | b1 | u0 | u1, all = b0 & b1 & u0 & u1;
    const uint64_t mixed = (any | (any >> 1)) & ~(all & (all >> 1)) & valid;
    if (mixed) {
      if (count + kWordRoom > list.size) list.grow(list, count + kWordRoom);
      const auto caseOf = [b0, b1, u0, u1](int b) {
        return static_cast<uint32_t>(((b0 >> b) & 3) | (((b1 >> b) & 3) << 2) | (((u0 >> b) & 3) << 4) |
                                     (((u1 >> b) & 3) << 6));
      };
      const uint32_t* rowSlots = L.slots + static_cast<size_t>(y) * across;
      uint32_t* first = list.data;
      count = static_cast<size_t>(WordTriangles(mixed, caseOf, windows, rowSlots, up, across, first + count) - first);
    }
    b0 = b1;
    u0 = u1;
  }
  return count;
}

size_t WindowTriangles(const CubeLayer& L, TriangleList& list, size_t count) {
  if (L.words == 1) return OneWordTriangles(L, list, count);
  const CaseWindow* windows = CaseWindows();
  const size_t W = static_cast<size_t>(L.rowWords);
  const ptrdiff_t up = L.toAbove, across = static_cast<ptrdiff_t>(L.nx) * 3;
  for (int y = 0; y + 1 < L.ny; ++y) {
    const uint64_t* r0 = L.below + static_cast<size_t>(y) * W;
    const uint64_t* r1 = r0 + W;
    const uint64_t* r2 = L.above + static_cast<size_t>(y) * W;
    const uint64_t* r3 = r2 + W;
    const uint32_t* rowSlots = L.slots + static_cast<size_t>(y) * across;
    for (int w = 0; w < L.words; ++w) {
      const uint64_t a0 = r0[w], a1 = r1[w], a2 = r2[w], a3 = r3[w];
      const uint64_t* const next[4] = {r0 + w + 1, r1 + w + 1, r2 + w + 1, r3 + w + 1};
      const uint64_t any = a0 | a1 | a2 | a3, all = a0 & a1 & a2 & a3;
      const uint64_t anyNext = *next[0] | *next[1] | *next[2] | *next[3];
      const uint64_t allNext = *next[0] & *next[1] & *next[2] & *next[3];
      const uint64_t mixed =
          (any | (any >> 1) | (anyNext << 63)) & ~(all & ((all >> 1) | (allNext << 63))) & L.validX[w];
      if (!mixed) continue;
      if (count + kWordRoom > list.size) list.grow(list, count + kWordRoom);
      const auto caseOf = [a0, a1, a2, a3, &next](int b) { return WindowCubeCase(a0, a1, a2, a3, b, next); };
      uint32_t* first = list.data;
      count = static_cast<size_t>(
          WordTriangles(mixed, caseOf, windows, rowSlots + static_cast<size_t>(w) * 64 * 3, up, across, first + count) -
          first);
    }
  }
  return count;
}

}  // namespace

extern const WindowTrianglePass kSixteenWideCubeTriangles = WindowTriangles;

}  // namespace metaball_detail

#else

namespace metaball_detail {
extern const WindowTrianglePass kSixteenWideCubeTriangles = nullptr;
}  // namespace metaball_detail

#endif
