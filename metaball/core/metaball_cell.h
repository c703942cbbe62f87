#pragma once
// The cell model of the metaball surface: balls (cells) with a position, radius, density and
// colour in the model space of the surface built from them, a flat ordered cluster of cells, a
// tree of skinned cells, the read-only view through which the mesh builder walks either of them,
// and the two plain-text forms of cell sets.
//
// Cells are heap objects shared by reference (std::shared_ptr): a container holds references,
// and the very same object is what callbacks receive and what a scene component carrying a cell
// (MetaballCellObject) points at.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh.h"
#include "metaball/core/metaball_types.h"

namespace jelly {

class MetaballCell : public std::enable_shared_from_this<MetaballCell> {
 public:
  MetaballCell() = default;
  virtual ~MetaballCell() = default;
  MetaballCell(const MetaballCell&) = delete;
  MetaballCell& operator=(const MetaballCell&) = delete;

  engine::Vec3 baseColor{0.f};                    // red, green, blue; no alpha
  std::optional<std::string> tag;                 // free label; names the cell's bone
  float radius = 0.f;                             // ball radius in model units
  float density = 1.f;                            // positive adds, negative carves, 0 has no effect
  engine::Vec3 modelPosition{0.f};                // centre in model space
  engine::Quat modelRotation{engine::kIdentity};  // set by the tree form only
};

class SkinnedMetaballCell;

using ForeachCellDeleg = std::function<void(MetaballCell&)>;
using ForeachSkinnedCellDeleg = std::function<void(SkinnedMetaballCell&)>;

// Read-only view of any set of cells.
class MetaballCellClusterInterface {
 public:
  virtual ~MetaballCellClusterInterface() = default;
  virtual float BaseRadius() const = 0;
  // Calls the callback once for every cell, in the container's own order.
  virtual void DoForeachCell(const ForeachCellDeleg& callback) = 0;
  // Number of cells DoForeachCell visits.
  virtual int CellCount() const = 0;
};

// A flat, ordered list of cells.
class MetaballCellCluster : public MetaballCellClusterInterface {
 public:
  MetaballCellCluster() = default;

  float BaseRadius() const override { return _baseRadius; }
  void SetBaseRadius(float r) { _baseRadius = r; }
  // Visits the cells front to back; the callback must not add or remove cells of this cluster.
  void DoForeachCell(const ForeachCellDeleg& callback) override;
  int CellCount() const override { return static_cast<int>(_cells.size()); }

  // The cell at `index`; throws std::out_of_range outside 0..CellCount()-1.
  std::shared_ptr<MetaballCell> GetCell(int index) const;
  // Index of that very object (identity, not equal values), -1 when absent.
  int FindCell(const MetaballCell* cell) const;
  int FindCell(const std::shared_ptr<MetaballCell>& cell) const { return FindCell(cell.get()); }

  // Adds a cell unless another cell lies strictly closer than minDistanceCoef x its radius;
  // returns the new cell, or nullptr when refused. Without a radius the cell gets the base radius,
  // without a colour the base colour (the colour's alpha is dropped).
  std::shared_ptr<MetaballCell> AddCell(const engine::Vec3& position, float minDistanceCoef,
                                        std::optional<float> radius = std::nullopt,
                                        std::optional<engine::Color> baseColor = std::nullopt,
                                        std::optional<std::string> tag = std::nullopt);
  // Removes the first occurrence of that object; nothing happens when absent.
  void RemoveCell(const MetaballCell* cell);
  void RemoveCell(const std::shared_ptr<MetaballCell>& cell) { RemoveCell(cell.get()); }
  void ClearCells() { _cells.clear(); }

  // "(x, y, z)" per cell joined by ";", three decimals, "." as decimal separator.
  std::string GetPositionsString() const;
  // Replaces the cells with one cell per entry of a positions text. Throws engine::Error on an
  // empty text or an unreadable entry; cells read before the bad entry stay.
  void ReadPositionsString(std::string_view positions);
  // Reads one "(x, y, z)" entry; missing components are 0, components after the third are ignored.
  // Throws engine::Error when the entry cannot be read.
  static engine::Vec3 ParseVector3(std::string_view data);

 protected:
  std::vector<std::shared_ptr<MetaballCell>> _cells;
  float _baseRadius = 0.f;
  engine::Vec3 _baseColor{1.f, 1.f, 1.f};
};

// One node of a tree of cells; a node stands for its whole subtree.
class SkinnedMetaballCell : public MetaballCell, public MetaballCellClusterInterface {
 public:
  SkinnedMetaballCell() = default;
  // Children that outlive their parent become roots of their own subtrees.
  ~SkinnedMetaballCell() override;

  SkinnedMetaballCell* parent = nullptr;  // owned by its parent's children list
  std::vector<std::shared_ptr<SkinnedMetaballCell>> children;
  std::vector<std::weak_ptr<SkinnedMetaballCell>> links;  // only ends the walk of DistanceFromLastLink
  int distanceFromRoot = 0;

  float BaseRadius() const override { return radius; }
  // Pre-order: this node, then each child's subtree in list order.
  void DoForeachCell(const ForeachCellDeleg& callback) override;
  void DoForeachSkinnedCell(const ForeachSkinnedCellDeleg& callback);
  int CellCount() const override;

  bool IsRoot() const { return parent == nullptr; }
  bool IsTerminal() const { return children.empty(); }
  bool IsBranch() const { return IsRoot() || children.size() > 1; }
  SkinnedMetaballCell& Root();

  // 0 on a branch node, else the steps up to the first branch node.
  int DistanceFromLastBranch() const;
  // Steps up to the first node that is a root, has more than one child or has links.
  int DistanceFromLastLink() const;
  // 0 on a branch node, else the fewest steps down to a branch node (INT_MAX when none lies below).
  int DistanceToNextBranch() const;
  // 0 on a branch node, else the nearer of the branch nodes above and below.
  int DistanceFromBranch() const;

  // Adds a child unless a node of the tree lies strictly closer than minDistanceCoef x in_radius;
  // returns it, or nullptr when refused. The child's forward axis points from this node to it.
  std::shared_ptr<SkinnedMetaballCell> AddChild(const engine::Vec3& position, float in_radius, float minDistanceCoef);
  // Root: +Z turned onto +Y. Other nodes: the parent's rotation, then the shortest arc from the
  // parent's forward axis onto the segment parent -> node.
  void CalcRotation();

  // The subtree's positions in pre-order, in the positions-text form.
  std::string GetStringExpression() const;
  // A new tree from a tree text: the first entry is the root, every further entry a direct child
  // of it. Throws engine::Error on an empty text or an unreadable entry.
  static std::shared_ptr<SkinnedMetaballCell> ConstructFromString(std::string_view data, float radius);
};

namespace metaball_text {
// One component in fixed point with three decimals, "." whatever the locale; a negative value
// that rounds to zero is written without its sign.
std::string FormatComponent(float v);
// "(x, y, z)".
std::string FormatPosition(const engine::Vec3& p);
}  // namespace metaball_text

}  // namespace jelly

#ifdef JELLY_METABALL_GLOBAL_NAMES
using jelly::ForeachCellDeleg;
using jelly::ForeachSkinnedCellDeleg;
using jelly::MetaballCell;
using jelly::MetaballCellCluster;
using jelly::MetaballCellClusterInterface;
using jelly::SkinnedMetaballCell;
namespace metaball_text = jelly::metaball_text;
#endif
