// The triangle pass, one machine word of cubes at a time.
#include "metaball/core/metaball_triangles.h"

#include <algorithm>
#include <array>

#include "metaball/core/metaball_case_table.h"

namespace metaball_detail {

void MakeCaseSlots(int nx, ptrdiff_t toAbove, std::vector<CaseSlots>& cases) {
  // Edge e runs along axis e >> 2 from the cube corner that its two other bits pick.
  ptrdiff_t off[12];
  for (int e = 0; e < 12; ++e) {
    const int A = e >> 2, B = e & 1, j = (e >> 1) & 1;
    const int dx = A == 0 ? 0 : A == 1 ? j : B;
    const int dy = A == 0 ? B : A == 1 ? 0 : j;
    const int dz = A == 0 ? j : A == 1 ? B : 0;
    off[e] = (dz ? toAbove : 0) + (static_cast<ptrdiff_t>(dy) * nx + dx) * 3 + A;
  }
  const std::array<CaseList, 256>& lists = CaseLists();
  cases.assign(256, CaseSlots{});
  for (int c = 0; c < 256; ++c) {
    cases[c].count = lists[c].count;
    for (int k = 0; k < lists[c].count; ++k) cases[c].slot[k] = static_cast<int32_t>(off[lists[c].edge[k]]);
  }
}

const CaseWindow* CaseWindows() {
  static const std::array<CaseWindow, 256> table = [] {
    std::array<CaseWindow, 256> t{};
    const std::array<CaseList, 256>& lists = CaseLists();
    for (int c = 0; c < 256; ++c) {
      t[c].count = lists[c].count;
      for (int k = 0; k < lists[c].count; ++k) {
        // The same corner choice as in MakeCaseSlots.
        const int e = lists[c].edge[k], A = e >> 2, B = e & 1, j = (e >> 1) & 1;
        const int dx = A == 0 ? 0 : A == 1 ? j : B;
        const int dy = A == 0 ? B : A == 1 ? 0 : j;
        const int dz = A == 0 ? j : A == 1 ? B : 0;
        t[c].place[k] = static_cast<uint8_t>(16 * dz + 8 * dy + 3 * dx + A);
      }
    }
    return t;
  }();
  return table.data();
}

namespace {

// Room for five triangles per cube of a word, so that no cube checks it.
constexpr size_t kWordRoom = 15 * 64;

// Case number of the cube at bit b of a word: bit 0 and 1 from row r0 at x and x + 1, then r1,
// r2 and r3. `next` holds the rows' following words, read only for the word's last cube.
inline uint32_t CubeCase(uint64_t r0, uint64_t r1, uint64_t r2, uint64_t r3, int b, const uint64_t* const next[4]) {
  if (b < 63) {
    return static_cast<uint32_t>(((r0 >> b) & 3) | (((r1 >> b) & 3) << 2) | (((r2 >> b) & 3) << 4) |
                                 (((r3 >> b) & 3) << 6));
  }
  const uint64_t lo = (r0 >> 63) | ((r1 >> 63) << 2) | ((r2 >> 63) << 4) | ((r3 >> 63) << 6);
  const uint64_t hi = ((*next[0] & 1) << 1) | ((*next[1] & 1) << 3) | ((*next[2] & 1) << 5) | ((*next[3] & 1) << 7);
  return static_cast<uint32_t>(lo | hi);
}

// The triangles of a word's mixed cubes when every crossing edge has its vertex, written from
// `out` on; returns the end. The first kCopied indices are copied whether the case has them or not,
// so that most cubes take no branch on their case; the count decides how many are kept.
template <int kCopied>
uint32_t* WordTriangles(uint64_t mixed, uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3,
                        const uint64_t* const next[4], const CaseSlots* cases, const uint32_t* wordSlots,
                        uint32_t* out) {
  while (mixed) {
    const int b = __builtin_ctzll(mixed);
    mixed &= mixed - 1;
    const CaseSlots& cs = cases[CubeCase(a0, a1, a2, a3, b, next)];
    const uint32_t* base = wordSlots + b * 3;
    for (int k = 0; k < kCopied; ++k) out[k] = base[cs.slot[k]];
    for (int k = kCopied; k < cs.count; k += 3) {
      out[k] = base[cs.slot[k]];
      out[k + 1] = base[cs.slot[k + 1]];
      out[k + 2] = base[cs.slot[k + 2]];
    }
    out += cs.count;
  }
  return out;
}

// Vertex slots of two layers past this size are read mostly from beyond the first-level cache; a
// wrongly guessed branch then also repeats those slower reads, so a third triangle copied on every
// cube costs less than the branch on it (measured: no gain on slots that fit in the cache).
constexpr size_t kNearSlotBytes = size_t{48} << 10;

}  // namespace

size_t AppendCubeTriangles(const CubeLayer& L, std::vector<uint32_t>& tris, size_t count) {
  const CaseSlots* cases = L.cases;
  const bool farSlots = 2 * static_cast<size_t>(L.nx) * L.ny * 3 * sizeof(uint32_t) > kNearSlotBytes;
  const size_t W = static_cast<size_t>(L.rowWords);
  for (int y = 0; y + 1 < L.ny; ++y) {
    // The cube's corner rows: y and y + 1 of the lower layer, then of the upper one.
    const uint64_t* r0 = L.below + static_cast<size_t>(y) * W;
    const uint64_t* r1 = r0 + W;
    const uint64_t* r2 = L.above + static_cast<size_t>(y) * W;
    const uint64_t* r3 = r2 + W;
    const uint32_t* rowSlots = L.slots + static_cast<size_t>(y) * L.nx * 3;
    for (int w = 0; w < L.words; ++w) {
      const uint64_t a0 = r0[w], a1 = r1[w], a2 = r2[w], a3 = r3[w];
      const uint64_t* const next[4] = {r0 + w + 1, r1 + w + 1, r2 + w + 1, r3 + w + 1};
      const uint64_t any = a0 | a1 | a2 | a3, all = a0 & a1 & a2 & a3;
      const uint64_t anyNext = *next[0] | *next[1] | *next[2] | *next[3];
      const uint64_t allNext = *next[0] & *next[1] & *next[2] & *next[3];
      // A cube is mixed unless its eight corners are all outside or all inside.
      uint64_t mixed = (any | (any >> 1) | (anyNext << 63)) & ~(all & ((all >> 1) | (allNext << 63))) & L.validX[w];
      if (!mixed) continue;
      if (count + kWordRoom > tris.size()) tris.resize(std::max<size_t>(1024, count + kWordRoom));
      uint32_t* const first = tris.data();
      uint32_t* out = first + count;
      const uint32_t* wordSlots = rowSlots + static_cast<size_t>(w) * 64 * 3;
      if (!L.anyMissing) {
        out = farSlots ? WordTriangles<9>(mixed, a0, a1, a2, a3, next, cases, wordSlots, out)
                       : WordTriangles<6>(mixed, a0, a1, a2, a3, next, cases, wordSlots, out);
      } else {
        while (mixed) {
          const int b = __builtin_ctzll(mixed);
          mixed &= mixed - 1;
          const CaseSlots& cs = cases[CubeCase(a0, a1, a2, a3, b, next)];
          const uint32_t* base = wordSlots + b * 3;
          for (int k = 0; k + 2 < cs.count; k += 3) {
            const uint32_t v0 = base[cs.slot[k]], v1 = base[cs.slot[k + 1]], v2 = base[cs.slot[k + 2]];
            if (v0 == kNoVertex || v1 == kNoVertex || v2 == kNoVertex) continue;
            out[0] = v0;
            out[1] = v1;
            out[2] = v2;
            out += 3;
          }
        }
      }
      count = static_cast<size_t>(out - first);
    }
  }
  return count;
}

}  // namespace metaball_detail
