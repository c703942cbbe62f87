/*
 * Samples the blob's surface mesh late in the frame and keeps the worst readings. LateUpdate drops
 * a frame unless the blob is moving and Seated agrees, then measures the mesh once and adds the
 * same result to three tallies in figures. The tallies grow until Reset, and ToJson writes them
 * out.
 */
#include "app/scene/blob_shape_meter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/transform.h"
#include "engine/physics/mesh_shape.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"

void BlobShapeWorst::Add(int pieces, float compactness) {
  ++frames;
  worstPieces = std::max(worstPieces, pieces);
  lowestCompactness = std::min(lowestCompactness, compactness);
}

namespace {
nlohmann::json WorstJson(const BlobShapeWorst& w) {
  return {{"frames", w.frames}, {"worstPieces", w.worstPieces}, {"lowestCompactness", w.lowestCompactness}};
}
}  // namespace

nlohmann::json BlobShapeFigures::ToJson() const {
  nlohmann::json json = WorstJson(all);
  nlohmann::json shapes = nlohmann::json::object();
  for (const auto& [name, w] : byShape) shapes[name] = WorstJson(w);
  nlohmann::json counts = nlohmann::json::object();
  for (const auto& [count, w] : byCount) counts[std::to_string(count)] = WorstJson(w);
  json["byShape"] = shapes;
  json["byCount"] = counts;
  return json;
}

// Both limits are strict and mirror each other around 1: 1.2 is tall, 0.8 is low (1/1.15 is about
// 0.87), and exactly 1.15 is round.
std::string BlobShapeMeter::ShapeName(float ratio) {
  if (ratio > 1.15f) return "tall";
  if (ratio < 1.f / 1.15f) return "low";
  return "round";
}

// Judged by parenting: a piece is seated once its jelly transform hangs directly under its slot's
// transform, and a single live piece that does not rejects the whole blob. With no live piece the
// answer is false, so an empty blob is not measured.
bool BlobShapeMeter::Seated(const Player& player) {
  if (player.IsReSkinning()) return false;
  int seated = 0;
  for (const engine::Ref<Jelly>& ref : player.gameJelly) {
    const Jelly* piece = ref.Get();
    if (!piece || !piece->isLive) continue;
    const Slot* slot = piece->slotFollow.Get();
    if (piece->IsAnimFollow() || !slot || !piece->jellyT || piece->jellyT->Parent() != slot->slotT) return false;
    ++seated;
  }
  return seated > 0;
}

void BlobShapeMeter::Start() {
  if (seed || !player) return;
  if (engine::Transform* surface = player->transform().Find("Surface"))
    seed = surface->gameObject().GetComponent<StaticMetaballSeed>();
}

void BlobShapeMeter::LateUpdate() {
  if (!player || !seed || !player->isMove || !Seated(*player)) return;
  const std::shared_ptr<engine::Mesh> mesh = seed->Mesh();
  if (!mesh) return;
  const engine::MeshShape shape = engine::MeasureMeshShape(*mesh);
  int count = 0;
  for (const engine::Ref<Jelly>& ref : player->gameJelly)
    if (const Jelly* piece = ref.Get(); piece && piece->isLive) ++count;
  figures.all.Add(shape.pieces, shape.compactness);
  figures.byShape[ShapeName(player->Ratio())].Add(shape.pieces, shape.compactness);
  figures.byCount[count].Add(shape.pieces, shape.compactness);
}
