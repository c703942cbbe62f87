// The tree text on arbitrary input: building a tree either succeeds or throws engine::Error;
// the text of a built tree builds the same tree again and gives exactly the same text, and the
// tree's walks and measures hold together.
#include <climits>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<SkinnedMetaballCell> root;
  try {
    root = SkinnedMetaballCell::ConstructFromString(text, 0.5f);
  } catch (const engine::Error&) {
    return 0;
  }
  Check(root != nullptr);
  const std::string written = root->GetStringExpression();
  const auto again = SkinnedMetaballCell::ConstructFromString(written, 0.5f);  // must not throw
  Check(again->CellCount() == root->CellCount());
  Check(again->GetStringExpression() == written);

  int visited = 0;
  root->DoForeachCell([&visited](MetaballCell&) { ++visited; });
  Check(visited == root->CellCount());
  for (const auto& child : root->children) {
    Check(child->parent == root.get() && child->distanceFromRoot == 1);
    Check(child->DistanceToNextBranch() == INT_MAX);  // every child is a leaf of the root
  }
  // A grandchild that keeps its distance from every node, on the first node.
  root->AddChild({0, 0, 0}, 0.5f, 1.f);
  return 0;
}
