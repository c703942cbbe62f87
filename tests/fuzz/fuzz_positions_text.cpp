// The positions text on arbitrary input: a read either succeeds or throws engine::Error, and a
// text written from the cells read back gives the same cells (to the three written decimals)
// and then exactly the same text again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/error.h"
#include "metaball/core/metaball_cell.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Within the rounding to three decimals, plus the float spacing at that size.
bool Close(float a, float b) { return std::fabs(a - b) <= 0.0005f + std::fabs(a) * 2e-7f; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    MetaballCellCluster::ParseVector3(text);
  } catch (const engine::Error&) {}

  MetaballCellCluster first;
  try {
    first.ReadPositionsString(text);
  } catch (const engine::Error&) {
    return 0;
  }
  const std::string written = first.GetPositionsString();
  MetaballCellCluster second;
  second.ReadPositionsString(written);  // must not throw
  Check(second.CellCount() == first.CellCount());
  for (int i = 0; i < first.CellCount(); ++i) {
    const engine::Vec3 a = first.GetCell(i)->modelPosition, b = second.GetCell(i)->modelPosition;
    Check(Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z));
  }
  Check(second.GetPositionsString() == written);
  return 0;
}
