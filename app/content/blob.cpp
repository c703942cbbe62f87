#include "app/content/blob.h"

#include <utility>
#include <vector>

#include "app/content/camera_fade.h"
#include "app/content/metaball_overlay.h"
#include "app/content/obstacles.h"
#include "app/content/visuals.h"
#include "app/tuning_copy.h"
#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/primitives.h"
#include "metaball/scene/metaball_seed.h"
#include "player/jelly_wobble.h"
#include "player/slot_layout.h"
#include "player/static_metaball_seed.h"

using engine::Color;
using engine::Scene;
using engine::Transform;
using engine::Vec3;

namespace content {

namespace {
std::vector<Color>& Palette() {
  static std::vector<Color> palette{{1.f, 0.42f, 0.62f, 1.f},
                                    {1.f, 0.58f, 0.40f, 1.f},
                                    {0.98f, 0.36f, 0.52f, 1.f},
                                    {1.f, 0.50f, 0.70f, 1.f},
                                    {0.95f, 0.45f, 0.45f, 1.f}};
  return palette;
}
}  // namespace

Color PieceColor(int index) { return Palette()[static_cast<size_t>(index) % Palette().size()]; }

void SetPiecePalette(const std::vector<Color>& colors) {
  if (!colors.empty()) Palette() = colors;
}

const SlotSetLayout kBlobSlotLayout{{0.27f, 0.45f, 0.63f}, 2, 0.13f};
const SlotSetLayout kJellySlotLayout{{0.27f, 0.5f, 0.73f}, 2, 0.23f};

std::vector<Vec3> SlotPlaces(const SlotSetLayout& layout) {
  std::vector<Vec3> places;
  const float s = layout.spread;
  const Vec3 corners[4] = {{-s, 0.f, -s}, {s, 0.f, -s}, {s, 0.f, s}, {-s, 0.f, s}};
  for (size_t layer = 0; layer < layout.layers.size(); ++layer) {
    const bool top = layer + 1 == layout.layers.size();
    const int count = top ? layout.topCount : 4;
    for (int k = 0; k < count; ++k) {
      const int corner = top && layout.topCount == 2 ? k * 2 : k;
      Vec3 p = corners[corner] * (top && layout.topCount < 4 ? 0.5f : 1.f);
      p.y = layout.layers[layer];
      places.push_back(p);
    }
  }
  return places;
}

namespace {

// `ball` is the template's one sphere, shared by every piece it makes.
Jelly* BuildPiece(Scene& scene, const Tuning& tuning, Transform* deadParent, bool pickup,
                  const std::shared_ptr<engine::Mesh>& ball) {
  engine::GameObject* go = scene.CreateObject(pickup ? "Pickup" : "Piece");
  auto* jelly = go->AddComponent<Jelly>();
  jelly->jellyGo = go;
  jelly->jellyT = &go->transform();
  const Color color = pickup ? Color{0.55f, 0.95f, 0.60f, 1.f} : PieceColor(static_cast<int>(scene.Objects().size()));
  jelly->jellyMr = AttachVisual(go, ball, "jelly", color);
  jelly->jellyMr->enabled = pickup;
  // A piece knocked off the blob, or a pickup the blob went past, stays behind and the camera
  // comes up to it: it is gone before it is near.
  auto* fade = go->AddComponent<FadeNearCamera>();
  fade->fadeNear = 4.f;
  fade->fadeFar = 6.5f;
  // Frozen in place: a piece moves with its slot, a pickup stays where it was put; a dead
  // piece has its constraints removed and falls.
  jelly->jelleRb = go->AddComponent<engine::Rigidbody>();
  jelly->jelleRb->constraints = engine::RigidbodyConstraints::FreezeAll;
  // A piece's box spans its share of the blob's outline, so a blob of the wrong shape touches
  // a gate's frame. A pickup has the same box, since it becomes a piece when caught, and a
  // trigger the size of its ball, so that touching the ball catches it.
  auto* box = go->AddComponent<engine::BoxCollider>();
  box->size = Vec3{kPieceBoxSize};
  box->layer = pickup ? kPickupLayer : kPieceLayer;
  engine::SphereCollider* catchZone = nullptr;
  if (pickup) {
    catchZone = go->AddComponent<engine::SphereCollider>();
    catchZone->radius = 0.5f;
    catchZone->isTrigger = true;
    catchZone->layer = kPickupLayer;
  }
  auto* node = go->AddComponent<MetaballNode>();
  node->baseColor = color;
  jelly->metaball = node;
  jelly->otherParent = deadParent;
  CopyTuning(tuning, *jelly);
  if (pickup) {
    auto* spinner = go->AddComponent<Spinner>();
    spinner->degreesPerSecond = 90.f;
    // Caught, the pickup is a piece like any other: it stops turning, and the catch sphere,
    // larger than a piece's box, goes, so the piece reaches no further than its neighbours.
    // Connected here, before the scene's handler, so the piece is plain by the time it joins.
    jelly->onCreate.Add([spinner, catchZone, box](Jelly*) {
      spinner->enabled = false;
      catchZone->enabled = false;
      box->layer = kPieceLayer;
    });
  }
  return jelly;
}

// One slot set: layers of four slots around the blob's vertical axis; every slot above the
// bottom layer grows from the slot below it, and losing a piece loses the one above it.
std::vector<Slot*> BuildSlotSet(Scene& scene, Transform* parent, const std::string& name, const SlotSetLayout& layout,
                                bool animBools) {
  engine::GameObject* setRoot = scene.CreateObject(name, parent);
  std::vector<Slot*> slots;
  const std::vector<Vec3> places = SlotPlaces(layout);
  for (size_t i = 0; i < places.size(); ++i) {
    engine::GameObject* go = scene.CreateObject(name + ".Slot" + std::to_string(i), &setRoot->transform());
    go->transform().SetLocalPosition(places[i]);
    auto* slot = go->AddComponent<Slot>();
    slot->slotT = &go->transform();
    if (animBools) slot->animBoolName = "slot" + std::to_string(i);
    if (i >= 4) {
      // The slot below: same corner one layer down (the top pair sits over corners 0 and 2).
      const size_t layer = i / 4, k = i % 4;
      const size_t corner = layer + 1 == layout.layers.size() && layout.topCount == 2 ? k * 2 : k;
      Slot* below = slots[(layer - 1) * 4 + corner];
      slot->parentSlot = below;
      below->childSlot.push_back(slot);
    }
    slots.push_back(slot);
  }
  return slots;
}

}  // namespace

engine::Template<Jelly> MakePieceTemplate(const Tuning& tuning, Transform* deadParent) {
  const auto ball = engine::MakeSphere(0.3f, 20, 14);
  return [tuning, deadParent, ball](Scene& scene) { return BuildPiece(scene, tuning, deadParent, false, ball); };
}

engine::Template<JellyBase> MakePickupTemplate(const Tuning& tuning, Transform* deadParent) {
  const auto ball = engine::MakeSphere(0.5f, 20, 14);
  return [tuning, deadParent, ball](Scene& scene) -> JellyBase* {
    return BuildPiece(scene, tuning, deadParent, true, ball);
  };
}

Player* BuildBlob(Scene& scene, const Tuning& tuning, Transform* deadParent) {
  engine::GameObject* go = scene.CreateObject("Blob");
  go->tag = "Player";
  auto* player = go->AddComponent<Player>();
  player->playerGo = go;
  player->playerT = &go->transform();
  player->playerAnim = go->AddComponent<engine::Animator>();

  auto* body = go->AddComponent<engine::Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  auto* trigger = go->AddComponent<engine::BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = {0.9f, 0.9f, 0.9f};
  trigger->center = {0.f, 0.5f, 0.f};
  trigger->layer = kBlobLayer;
  auto& physics = engine::PhysicsWorld::Of(scene);
  for (auto [a, b] : {std::pair{kPieceLayer, kPieceLayer}, std::pair{kPickupLayer, kPickupLayer},
                      std::pair{kPieceLayer, kPickupLayer}, std::pair{kBlobLayer, kPieceLayer}})
    physics.IgnoreLayerCollision(a, b);

  CopyTuning(tuning, *player);
  player->_ratio = 1.f;
  player->jelly = MakePieceTemplate(tuning, deadParent);
  player->blobSlots = BuildSlotSet(scene, &go->transform(), "BlobSlots", kBlobSlotLayout, true);
  // Both sets have ten slots, so a mode switch finds a slot for every piece either way.
  player->jellySlots = BuildSlotSet(scene, &go->transform(), "JellySlots", kJellySlotLayout, false);
  CheckSlotLayout(player->blobSlots, player->jellySlots, "blob slots", "jelly slots");

  // The merged surface, rebuilt every frame from the attached pieces.
  engine::GameObject* surface = scene.CreateObject("Surface", &go->transform());
  engine::MeshRenderer* mr =
      AttachVisual(surface, std::make_shared<engine::Mesh>(), "jelly", Color{1.f, 1.f, 1.f, 1.f});
  mr->material().SetColor("_RimColor", Color{1.f, 0.9f, 0.95f, 1.f});
  player->playerMat = &mr->material();
  auto* seed = surface->AddComponent<StaticMetaballSeed>();
  seed->player = player;
  seed->meshFilter = surface->GetComponent<engine::MeshFilter>();
  CopyTuning(tuning, *seed);
  seed->blobRadius = tuning.blobBallRadius;
  seed->jellyRadius = tuning.jellyBallRadius;
  ShowMetaballErrorsOnOverlay(*seed);
  surface->AddComponent<AutoUpdate>();

  auto* wobble = go->AddComponent<JellyWobble>();
  wobble->player = player;
  wobble->stiffness = tuning.springStiffness;
  wobble->damping = tuning.springDamping;
  wobble->reach = tuning.springReach;
  wobble->enabled = tuning.jellySprings;
  // A knock sets the pieces left on the blob shaking, away from where the piece came off.
  const auto knock = [wobble](Jelly* hit) {
    if (hit && hit->jellyT) wobble->KickAwayFrom(hit->jellyT->Position(), 1.6f);
  };
  player->onLoseJelly.Add(knock);
  player->onSpared.Add(knock);
  // The pieces are there from the level's first frame, growing into their slots.
  player->fillOnInitialize = true;
  return player;
}

}  // namespace content
