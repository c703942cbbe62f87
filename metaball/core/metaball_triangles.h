#pragma once
// The triangle pass: the triangles of the cubes between two point layers, from the layers' inside
// bits and the vertex made for each crossing edge.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace metaball_detail {

// The vertex slot of an edge that crosses but got no vertex (the build reached its vertex limit).
constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

// One case of the case table in the form the pass reads: its triangles' edges as vertex slots,
// counted from the cube's base slot, then how many there are. Unused entries are 0, a slot of the
// cube itself, so they may be read freely.
struct CaseSlots {
  int32_t slot[15];
  int32_t count;
};

// The 256 cases for a grid nx points wide whose upper layer's slots lie `toAbove` slots after the
// lower layer's. Each point has three slots, for its +X, +Y and +Z edges.
void MakeCaseSlots(int nx, ptrdiff_t toAbove, std::vector<CaseSlots>& cases);

// One layer of cubes: those whose lowest corner lies in the lower of two point layers.
struct CubeLayer {
  int nx = 0, ny = 0;
  int words = 0;                     // words of inside bits that hold a row's points
  int rowWords = 0;                  // words from one row's bits to the next (at least words + 1)
  const uint64_t* below = nullptr;   // inside bits of the lower point layer, row after row
  const uint64_t* above = nullptr;   // and of the upper one
  const uint64_t* validX = nullptr;  // per word: the bits of the x that have a +X neighbour
  const uint32_t* slots = nullptr;   // the lower layer's vertex slots, three per point, x fastest
  const CaseSlots* cases = nullptr;  // MakeCaseSlots for these two layers
  bool anyMissing = false;           // some crossing edge of these cubes may have no vertex
  ptrdiff_t toAbove = 0;             // slots from the lower layer's to the upper layer's
};

// Appends the layer's triangles, cube by cube in y then x order, to `tris` after its first `count`
// entries and returns the new count. `tris` grows as needed; its entries past the count are
// scratch. A triangle naming an edge without a vertex is left out.
size_t AppendCubeTriangles(const CubeLayer& layer, std::vector<uint32_t>& tris, size_t count);

// A case's triangles as places in a cube's window of 32 vertex slots, then how many there are
// (entry 15). The window is four runs of eight slots: from the cube's base slot, from the slot of
// the point one row up (+Y), and those two in the upper layer; the places of an edge of axis A
// from the corner (dx, dy, dz) are 16 dz + 8 dy + 3 dx + A.
struct CaseWindow {
  uint8_t place[15];
  uint8_t count;
};
const CaseWindow* CaseWindows();

// The triangle list as a pass that may not touch the vector itself sees it: its entries and how
// many there are; `grow` makes room for at least `need` entries and updates both.
struct TriangleList {
  uint32_t* data = nullptr;
  size_t size = 0;
  void* owner = nullptr;
  void (*grow)(TriangleList& list, size_t need) = nullptr;
};

// AppendCubeTriangles for layers whose every crossing edge has its vertex, copying each cube's
// triangles as one permutation of its window of slots. The slot list must hold eight readable
// entries past the end of either layer. Null where the compiler cannot build it; use it only where
// the sixteen-wide power kernel is the active one.
using WindowTrianglePass = size_t (*)(const CubeLayer& layer, TriangleList& tris, size_t count);
extern const WindowTrianglePass kSixteenWideCubeTriangles;

}  // namespace metaball_detail
