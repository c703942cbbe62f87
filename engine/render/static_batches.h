#pragma once
// Static batching for the renderer: opaque objects whose mesh, placement and
// look have stayed the same for a number of frames (the road, trees, posts and
// gates of a level) are merged, per look, into one mesh in world space that
// draws in one call. The main colour is baked into the vertex colours, so
// objects that differ only in colour share a batch. An object that had long
// stayed the same and changes is merged again at once as it is now (the batch
// is rebuilt); one that changes again in the next frames is drawn alone until
// it has stayed the same for a while. Nothing here calls GL.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh.h"

namespace engine {

// What a mesh shader draws an object with, besides its mesh and placement.
struct SurfaceLook {
  const std::string* shader = nullptr;  // the material's, valid for the frame
  Vec4 color{1.f}, fogColor{0.f}, rimColor{0.f};
  float fogMin = 0.f, fogMax = 0.f, rimPower = 0.f, glossiness = 0.f;
  // A merged mesh of a shader that reads the fog band per vertex carries each
  // object's band in its uv (min, max) instead of the uniforms.
  bool fogBandInUv = false;
  // Equal in everything but the main colour (which a batch bakes into its
  // vertices) and, for a shader that can read it per vertex, the fog band.
  bool SharesBatchWith(const SurfaceLook& o) const;
  bool operator==(const SurfaceLook& o) const { return SharesBatchWith(o) && color == o.color; }
};

struct DrawItem {
  const void* source = nullptr;  // the object's mesh holder (a merged mesh: its batch)
  std::shared_ptr<Mesh> mesh;
  Mat4 model{1.f};
  SurfaceLook look;
  float depth = 0.f;  // along the view direction, for the see-through surfaces' order
};

class StaticBatches {
 public:
  // Frames an object must stay the same before it is merged.
  int framesToSettle = 3;
  // Frames an object must have stayed the same for a single change to keep it
  // merged (rebuilt with the change in the same frame).
  int framesToRejoinAtOnce = 30;
  // The shaders that can take the fog band from the vertex uv (see
  // SurfaceLook): objects with different bands merge there. Their own uv is not
  // kept in the merged mesh.
  std::vector<std::string> fogBandInUvShaders;

  // Takes this frame's opaque draws: the settled ones leave `draws` and come
  // back merged in `merged` (identity model, white main colour); the rest stay
  // in `draws` in their order.
  void Take(std::vector<DrawItem>& draws, std::vector<DrawItem>& merged);
  // Then the objects that are not settled (they move or change every frame) and have small
  // meshes: per look, merged anew every frame into a mesh kept from frame to frame, so that a
  // dozen spinning pickups cost one draw, not twelve. They leave `draws` as Take's do.
  void TakeMoving(std::vector<DrawItem>& draws, std::vector<DrawItem>& merged);
  // The most vertices an object may have for TakeMoving to merge it: merging costs CPU time
  // every frame, worth it for boxes and posts, not for rounder meshes.
  size_t maxMovingVertices = 128;
  // Batches kept, those drawn this frame and those kept a while for their look to come back.
  size_t BatchCount() const { return batches_.size(); }

 private:
  struct Seen {
    std::weak_ptr<Mesh> mesh;  // compared by owner: a new mesh at the old address is new
    uint64_t version = 0;
    Mat4 model{1.f};
    SurfaceLook look;
    std::string shader;  // the look's shader, kept past the frame
    int still = 0;       // frames it has stayed the same
    uint64_t stamp = 0;  // changes whenever the object does
    uint64_t frame = 0;  // the last frame it was drawn in
  };
  struct Member {
    const void* source;
    uint64_t stamp;
    bool operator==(const Member& o) const { return source == o.source && stamp == o.stamp; }
  };
  struct Batch {
    SurfaceLook look;
    std::string shader;
    std::vector<Member> members;
    std::shared_ptr<Mesh> mesh;
    uint64_t frame = 0;
  };
  bool BandInUv(const SurfaceLook& look) const;
  bool SameBatch(const SurfaceLook& a, const SurfaceLook& b) const;
  // The draws `takes` accepts, grouped by the batch their look joins, in draw order.
  std::vector<std::vector<const DrawItem*>> GroupByLook(const std::vector<DrawItem>& draws,
                                                        const std::function<bool(size_t)>& takes) const;
  // Fills the batch's mesh with the group merged and gives it the group's look.
  static void Refill(Batch& batch, const std::vector<const DrawItem*>& group, const SurfaceLook& look);
  static DrawItem DrawOf(Batch& batch);
  static void Merge(const std::vector<const DrawItem*>& items, bool bandInUv, Mesh& out);
  static void RemoveBatched(std::vector<DrawItem>& draws, const std::vector<const void*>& batched);

  std::unordered_map<const void*, Seen> seen_;
  // The last frame's draws in order with their entries (entries of seen_ keep their address).
  struct Placed {
    const void* source;
    Seen* seen;
  };
  std::vector<Placed> lastOrder_;
  std::vector<Seen*> seenScratch_;
  std::vector<std::unique_ptr<Batch>> batches_;
  // TakeMoving's meshes, one per group of a frame, reused in order (and with them their GL buffers).
  std::vector<std::unique_ptr<Batch>> moving_;
  // The last frame's settled objects and what became of them, for a frame that changes nothing.
  std::vector<Member> lastSettled_, settledScratch_;
  std::vector<Batch*> lastMerged_;
  std::vector<const void*> lastBatched_;
  size_t lastBandShaders_ = 0;
  uint64_t frame_ = 0;
  uint64_t nextStamp_ = 1;
};

}  // namespace engine
