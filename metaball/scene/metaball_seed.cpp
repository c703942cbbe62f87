/*
 * Turns scene nodes and a surface's settings into a builder call and installs the resulting mesh.
 * Nodes become cells in ConstructCellClusterFromNodes, and BuildMeshFromCells runs the builder on
 * a cluster. The outcome is kept in _errorMsg, which LateUpdate reads to repeat the message each
 * frame until a build succeeds.
 */
#include "metaball/scene/metaball_seed.h"

#include <algorithm>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "metaball/core/metaball_builder.h"

using engine::Vec3;

namespace {
constexpr char kErrorPrefix[] = "MetaballError : ";
// Keeps the divisors in GetUVBaseVector positive; a scale of 0 multiplies the axis by 1000 instead
// of dividing by zero.
constexpr float kMinUVScale = 0.001f;
}  // namespace

float ImplicitSurfaceMeshCreaterBase::GridSize() const {
  return std::max(gridSize, std::numeric_limits<float>::denorm_min());
}

void ImplicitSurfaceMeshCreaterBase::GetUVBaseVector(Vec3& uDir, Vec3& vDir, Vec3& offset) const {
  const MetaballUVGuide* guide = uvProjectNode.Get();
  if (!guide) {
    uDir = Vec3{1.f, 0.f, 0.f};
    vDir = Vec3{0.f, 1.f, 0.f};
    offset = Vec3{0.f};
    return;
  }
  const float su = std::max(guide->uScale, kMinUVScale);
  const float sv = std::max(guide->vScale, kMinUVScale);
  // Dividing by the scale makes a dot product count tiles: with a unit axis and uScale 2, a point
  // 3 units along it gets u = 1.5.
  uDir = guide->transform().Right() / su;
  vDir = guide->transform().Up() / sv;
  offset = -guide->transform().LocalPosition();
}

void MetaballSeedBase::LateUpdate() {
  if (_errorMsg && !_errorMsg->empty()) errorLine.Invoke(kErrorPrefix + *_errorMsg);
}

void MetaballSeedBase::ConstructCellClusterFromNodes(MetaballCellCluster& cluster, const engine::Mat4& toLocalMtx,
                                                     const std::vector<MetaballNode*>& nodes) const {
  const Vec3 origin = transform().Position();
  for (MetaballNode* node : nodes) {
    if (!node) continue;
    const Vec3 d = node->transform().Position() - origin;
    const Vec3 p{toLocalMtx * engine::Vec4(d, 0.f)};
    auto cell = cluster.AddCell(p, 0.f, node->baseRadius, node->baseColor, node->gameObject().name);
    // Density() is virtual, so a root node contributes 0 here. The cell is used unchecked, relying
    // on the zero spacing above to have every node accepted.
    cell->density = node->Density();
  }
}

void MetaballSeedBase::BuildMeshFromCells(MetaballCellClusterInterface& cluster) {
  Vec3 u, v, offset;
  GetUVBaseVector(u, v, offset);
  const std::optional<engine::Bounds> bounds =
      bUseFixedBounds ? std::optional<engine::Bounds>(fixedBounds) : std::nullopt;
  std::shared_ptr<engine::Mesh> mesh;
  _errorMsg = MetaballBuilder::Instance().CreateMesh(cluster, powerThreshold, GridSize(), u, v, offset, mesh, bReverse,
                                                     bounds, bAutoGridSize, autoGridQuarity, bUseColor);
  // An empty message counts as success, so the tests below and in LateUpdate can go by presence.
  if (_errorMsg && _errorMsg->empty()) _errorMsg.reset();
  if (_errorMsg) {
    engine::LogError("{}{}", kErrorPrefix, *_errorMsg);
    return;  // the refused build's empty mesh is dropped here
  }
  mesh->RecalculateBounds();
  mesh->MarkChanged();
  SetMesh(std::move(mesh));
}

// Looked up once; a creator added to the object afterwards is not noticed, and without one Update
// does nothing.
void AutoUpdate::Awake() { _surface = gameObject().GetComponent<ImplicitSurfaceMeshCreaterBase>(); }

void AutoUpdate::Update() {
  if (_surface) _surface->CreateMesh();
}
