#include "engine/render/static_batches.h"

#include <algorithm>

namespace engine {

bool SurfaceLook::SharesBatchWith(const SurfaceLook& o) const {
  const bool sameShader = shader == o.shader || (shader && o.shader && *shader == *o.shader);
  const bool sameBand = fogBandInUv == o.fogBandInUv && (fogBandInUv || (fogMin == o.fogMin && fogMax == o.fogMax));
  return sameShader && sameBand && fogColor == o.fogColor && rimColor == o.rimColor && rimPower == o.rimPower &&
         glossiness == o.glossiness;
}

bool StaticBatches::BandInUv(const SurfaceLook& look) const {
  return look.shader &&
         std::find(fogBandInUvShaders.begin(), fogBandInUvShaders.end(), *look.shader) != fogBandInUvShaders.end();
}

// Two settled objects' looks as their batch sees them: the fog band aside where
// it can go per vertex.
bool StaticBatches::SameBatch(const SurfaceLook& a, const SurfaceLook& b) const {
  SurfaceLook x = a, y = b;
  x.fogBandInUv = BandInUv(a);
  y.fogBandInUv = BandInUv(b);
  return x.SharesBatchWith(y);
}

void StaticBatches::Take(std::vector<DrawItem>& draws, std::vector<DrawItem>& merged) {
  ++frame_;
  // Which objects stayed as they were since the last frame.
  std::vector<bool> settled(draws.size(), false);
  // The draws mostly come in the same order every frame: an object's entry is then found by its
  // place in the last frame's list rather than looked up.
  std::vector<Seen*>& seenNow = seenScratch_;
  seenNow.assign(draws.size(), nullptr);
  size_t touched = 0;
  for (size_t i = 0; i < draws.size(); ++i) {
    const DrawItem& d = draws[i];
    const bool samePlace = i < lastOrder_.size() && lastOrder_[i].source == d.source;
    Seen& s = samePlace ? *lastOrder_[i].seen : seen_[d.source];
    seenNow[i] = &s;
    if (s.frame != frame_) ++touched;
    const bool sameMesh = !s.mesh.owner_before(d.mesh) && !d.mesh.owner_before(s.mesh);
    const bool same =
        s.stamp != 0 && sameMesh && s.version == d.mesh->Version() && s.model == d.model && s.look == d.look;
    if (same) {
      ++s.still;
    } else {
      // Long the same, it changed once (a gate that takes another colour): it is merged again
      // at once with what it is now. Should it change again in the next frame, it waits to settle.
      const bool wasLongStill = s.stamp != 0 && s.still >= framesToRejoinAtOnce;
      s.mesh = d.mesh;
      s.version = d.mesh->Version();
      s.model = d.model;
      s.shader = d.look.shader ? *d.look.shader : std::string();
      s.look = d.look;
      s.look.shader = &s.shader;
      s.still = wasLongStill ? framesToSettle : 0;
      s.stamp = nextStamp_++;
    }
    s.frame = frame_;
    settled[i] = s.still >= framesToSettle && d.mesh->topology == MeshTopology::Triangles;
  }
  if (touched != seen_.size())
    for (auto it = seen_.begin(); it != seen_.end();) it = it->second.frame == frame_ ? std::next(it) : seen_.erase(it);
  lastOrder_.resize(draws.size());
  for (size_t i = 0; i < draws.size(); ++i) lastOrder_[i] = {draws[i].source, seenNow[i]};

  // The same settled objects as in the last frame, none changed: the same batches again.
  std::vector<Member>& settledNow = settledScratch_;
  settledNow.clear();
  for (size_t i = 0; i < draws.size(); ++i)
    if (settled[i]) settledNow.push_back({draws[i].source, seenNow[i]->stamp});
  if (settledNow == lastSettled_ && !lastSettled_.empty() && fogBandInUvShaders.size() == lastBandShaders_) {
    for (Batch* batch : lastMerged_) {
      batch->frame = frame_;
      merged.push_back(DrawOf(*batch));
    }
    RemoveBatched(draws, lastBatched_);
    return;
  }
  lastSettled_.swap(settledNow);
  lastBandShaders_ = fogBandInUvShaders.size();
  lastMerged_.clear();

  // The settled objects by look, in draw order; a look with a single object is
  // not worth a batch.
  const auto groups = GroupByLook(draws, [&](size_t i) { return settled[i]; });
  std::vector<const void*> batched;
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    std::vector<Member> members;
    for (const DrawItem* d : group) members.push_back({d->source, seenNow[d - draws.data()]->stamp});
    SurfaceLook look = group.front()->look;
    look.fogBandInUv = BandInUv(look);
    auto b = std::find_if(batches_.begin(), batches_.end(), [&](const auto& batch) {
      return batch->frame != frame_ && batch->look.SharesBatchWith(look);
    });
    if (b == batches_.end()) {
      batches_.push_back(std::make_unique<Batch>());
      b = batches_.end() - 1;
    }
    Batch& batch = **b;
    batch.frame = frame_;
    if (!batch.mesh || batch.members != members) {
      Refill(batch, group, look);
      batch.members = std::move(members);
    }
    merged.push_back(DrawOf(batch));
    lastMerged_.push_back(&batch);
    for (const DrawItem* d : group) batched.push_back(d->source);
  }
  // A batch left without members is kept a while with its mesh (and so its GL buffers), for a
  // look that comes back: a gate that changes colour leaves its batch and joins it again.
  constexpr uint64_t kKeepFrames = 300;
  batches_.erase(std::remove_if(batches_.begin(), batches_.end(),
                                [this](const auto& b) { return frame_ - b->frame > kKeepFrames; }),
                 batches_.end());
  std::sort(batched.begin(), batched.end());
  lastBatched_ = batched;
  RemoveBatched(draws, batched);
}

void StaticBatches::TakeMoving(std::vector<DrawItem>& draws, std::vector<DrawItem>& merged) {
  const auto groups = GroupByLook(draws, [&](size_t i) {
    const Mesh& mesh = *draws[i].mesh;
    return mesh.topology == MeshTopology::Triangles && mesh.vertices.size() <= maxMovingVertices;
  });
  std::vector<const void*> batched;
  size_t used = 0;
  for (const auto& group : groups) {
    if (group.size() < 2) continue;
    if (used == moving_.size()) moving_.push_back(std::make_unique<Batch>());
    Batch& batch = *moving_[used++];
    SurfaceLook look = group.front()->look;
    look.fogBandInUv = BandInUv(look);
    Refill(batch, group, look);
    merged.push_back(DrawOf(batch));
    for (const DrawItem* d : group) batched.push_back(d->source);
  }
  std::sort(batched.begin(), batched.end());
  RemoveBatched(draws, batched);
}

// What was merged leaves the list of single draws (`batched`: sorted sources).
std::vector<std::vector<const DrawItem*>> StaticBatches::GroupByLook(const std::vector<DrawItem>& draws,
                                                                     const std::function<bool(size_t)>& takes) const {
  std::vector<std::vector<const DrawItem*>> groups;
  for (size_t i = 0; i < draws.size(); ++i) {
    if (!takes(i)) continue;
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const auto& group) { return SameBatch(group.front()->look, draws[i].look); });
    if (g == groups.end())
      groups.push_back({&draws[i]});
    else
      g->push_back(&draws[i]);
  }
  return groups;
}

void StaticBatches::Refill(Batch& batch, const std::vector<const DrawItem*>& group, const SurfaceLook& look) {
  // The same mesh refilled: the renderer uploads it again into the GL buffers it has.
  if (!batch.mesh) batch.mesh = std::make_shared<Mesh>();
  Merge(group, look.fogBandInUv, *batch.mesh);
  batch.shader = look.shader ? *look.shader : std::string();
  batch.look = look;
  batch.look.shader = &batch.shader;
  batch.look.color = Vec4(1.f);
}

DrawItem StaticBatches::DrawOf(Batch& batch) {
  DrawItem out;
  out.source = &batch;
  out.mesh = batch.mesh;
  out.look = batch.look;
  return out;
}

void StaticBatches::RemoveBatched(std::vector<DrawItem>& draws, const std::vector<const void*>& batched) {
  draws.erase(
      std::remove_if(draws.begin(), draws.end(),
                     [&](const DrawItem& d) { return std::binary_search(batched.begin(), batched.end(), d.source); }),
      draws.end());
}

// World-space copies of the items' meshes, one after the other, with the main
// colour in the vertex colours (and with `bandInUv` each item's fog band in the
// uv); a mirrored item's triangles are turned around, so all face the same way.
void StaticBatches::Merge(const std::vector<const DrawItem*>& items, bool bandInUv, Mesh& out) {
  out.vertices.clear();
  out.normals.clear();
  out.colors.clear();
  out.uv.clear();
  out.triangles.clear();
  for (const DrawItem* d : items) {
    const Mesh& m = *d->mesh;
    const auto base = static_cast<uint32_t>(out.vertices.size());
    const size_t n = m.vertices.size();
    const glm::mat3 linear(d->model);
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const Color tint{d->look.color.r, d->look.color.g, d->look.color.b, d->look.color.a};
    for (size_t i = 0; i < n; ++i) {
      out.vertices.push_back(Vec3(d->model * Vec4(m.vertices[i], 1.f)));
      out.normals.push_back(normalMatrix * (i < m.normals.size() ? m.normals[i] : Vec3(0.f, 1.f, 0.f)));
      const Color c = i < m.colors.size() ? m.colors[i] : Color{};
      out.colors.push_back({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
      out.uv.push_back(bandInUv ? Vec2(d->look.fogMin, d->look.fogMax) : i < m.uv.size() ? m.uv[i] : Vec2(0.f));
    }
    const bool mirrored = glm::determinant(linear) < 0.f;
    for (size_t t = 0; t + 3 <= m.triangles.size(); t += 3) {
      const uint32_t a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
      if (a >= n || b >= n || c >= n) continue;  // would reach into the next item's vertices
      if (mirrored)
        out.triangles.insert(out.triangles.end(), {base + a, base + c, base + b});
      else
        out.triangles.insert(out.triangles.end(), {base + a, base + b, base + c});
    }
  }
  out.MarkChanged();
}

}  // namespace engine
