// The case table, derived from the primitive patterns during static initialisation: the builder's
// full table (__cubePatterns) and the compact one the triangle pass reads.
#include "metaball/core/metaball_case_table.h"

#include "metaball/core/metaball_builder.h"

using MB = MetaballBuilder;

// Indexed by case number 0 to 255 (bit c set when corner c is inside); filled by __InitCubePatterns.
constinit std::array<MB::MB3DCubePattern, 256> MB::__cubePatterns{};
constinit bool MB::__bCubePatternsInitialized = false;

namespace {
// Fills the case table during static initialisation; builds also check the flag, so a build that
// runs before this initialiser still finds a complete table.
const bool kCasesReady = [] {
  if (!MB::__bCubePatternsInitialized) MB::__InitCubePatterns();
  return true;
}();
}  // namespace

void MB::__InitCubePatterns() {
  for (int c = 0; c < 256; ++c) {
    __cubePatterns[c] = MB3DCubePattern();
    __cubePatterns[c].Init(static_cast<int8_t>(c));
  }
  __bCubePatternsInitialized = true;
}

namespace metaball_detail {

const std::array<CaseList, 256>& CaseLists() {
  static const std::array<CaseList, 256> table = [] {
    if (!MB::__bCubePatternsInitialized) MB::__InitCubePatterns();
    std::array<CaseList, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const auto& pattern = MB::__cubePatterns[c];
      t[c].count = static_cast<uint8_t>(pattern.MatchingInfo.GetTargetPrimitiveIndexBuffer().size());
      for (int i = 0; i < t[c].count; ++i) t[c].edge[i] = static_cast<uint8_t>(pattern.IndexBuf[i]);
    }
    return t;
  }();
  return table;
}

namespace {
// The compact table is made during static initialisation too, not on the first build.
[[maybe_unused]] const std::array<CaseList, 256>& kCaseListsReady = CaseLists();
}  // namespace

}  // namespace metaball_detail
