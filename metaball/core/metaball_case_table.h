#pragma once
// The 256-entry case table: for each case number (bit c set when corner c of a cube is inside), the
// triangles of the cube as edge numbers. It is derived from the primitive patterns once, during
// static initialisation (metaball_case_table.cpp); asking for it earlier derives it then.
#include <array>
#include <cstdint>

namespace metaball_detail {

// A case's triangles in the form the triangle pass reads: the number of entries and the edge
// numbers.
struct CaseList {
  uint8_t count = 0;
  uint8_t edge[15] = {};
};

const std::array<CaseList, 256>& CaseLists();

}  // namespace metaball_detail
