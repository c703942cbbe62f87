#include "app/content/blob.h"

#include <vector>

#include "app/content/metaball_overlay.h"
#include "app/content/obstacles.h"
#include "app/content/visuals.h"
#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/primitives.h"
#include "metaball/scene/metaball_seed.h"
#include "player/slot_layout.h"
#include "player/static_metaball_seed.h"

using engine::Color;
using engine::Scene;
using engine::Transform;
using engine::Vec3;

namespace content {

namespace {
std::vector<Color>& Palette() {
  static std::vector<Color> palette{{1.f, 0.42f, 0.62f, 1.f}, {1.f, 0.58f, 0.40f, 1.f}, {0.98f, 0.36f, 0.52f, 1.f},
                                    {1.f, 0.50f, 0.70f, 1.f}, {0.95f, 0.45f, 0.45f, 1.f}};
  return palette;
}
}  // namespace

Color PieceColor(int index) { return Palette()[static_cast<size_t>(index) % Palette().size()]; }

void SetPiecePalette(const std::vector<Color>& colors) {
  if (!colors.empty()) Palette() = colors;
}

namespace {

Jelly* BuildPiece(Scene& scene, const Tuning& tuning, Transform* deadParent, bool pickup) {
  engine::GameObject* go = scene.CreateObject(pickup ? "Pickup" : "Piece");
  auto* jelly = go->AddComponent<Jelly>();
  jelly->jellyGo = go;
  jelly->jellyT = &go->transform();
  const Color color = pickup ? Color{0.55f, 0.95f, 0.60f, 1.f} : PieceColor(static_cast<int>(scene.Objects().size()));
  jelly->jellyMr = AttachVisual(go, engine::MakeSphere(pickup ? 0.5f : 0.3f, 20, 14), "jelly", color);
  jelly->jellyMr->enabled = pickup;
  // Frozen in place: a piece moves with its slot, a pickup stays where it was put; a dead
  // piece has its constraints removed and falls.
  jelly->jelleRb = go->AddComponent<engine::Rigidbody>();
  jelly->jelleRb->constraints = engine::RigidbodyConstraints::FreezeAll;
  // A piece's box spans its share of the blob's outline, so a blob of the wrong shape touches
  // a gate's frame. A pickup has the same box, since it becomes a piece when caught, and a
  // trigger the size of its ball, so that touching the ball catches it.
  go->AddComponent<engine::BoxCollider>()->size = {0.4f, 0.4f, 0.4f};
  engine::SphereCollider* catchZone = nullptr;
  if (pickup) {
    catchZone = go->AddComponent<engine::SphereCollider>();
    catchZone->radius = 0.5f;
    catchZone->isTrigger = true;
  }
  auto* node = go->AddComponent<MetaballNode>();
  node->baseColor = color;
  jelly->metaball = node;
  jelly->otherParent = deadParent;
  jelly->volume = tuning.pieceVolume;
  jelly->timeAnim = tuning.pieceFlightTime;
  if (pickup) {
    auto* spinner = go->AddComponent<Spinner>();
    spinner->degreesPerSecond = 90.f;
    // Caught, the pickup is a piece like any other: it stops turning, and the catch sphere,
    // larger than a piece's box, goes, so the piece reaches no further than its neighbours.
    // Connected here, before the scene's handler, so the piece is plain by the time it joins.
    jelly->onCreate.Add([spinner, catchZone](Jelly*) {
      spinner->enabled = false;
      catchZone->enabled = false;
    });
  }
  return jelly;
}

// One slot set: layers of four slots around the blob's vertical axis; every slot above the
// bottom layer grows from the slot below it, and losing a piece loses the one above it.
std::vector<Slot*> BuildSlotSet(Scene& scene, Transform* parent, const std::string& name,
                                const std::vector<float>& layers, int topCount, float spread, bool animBools) {
  engine::GameObject* setRoot = scene.CreateObject(name, parent);
  std::vector<Slot*> slots;
  const Vec3 corners[4] = {{-spread, 0.f, -spread}, {spread, 0.f, -spread}, {spread, 0.f, spread}, {-spread, 0.f, spread}};
  for (size_t layer = 0; layer < layers.size(); ++layer) {
    const bool top = layer + 1 == layers.size();
    const int count = top ? topCount : 4;
    for (int k = 0; k < count; ++k) {
      const int corner = top && topCount == 2 ? k * 2 : k;
      engine::GameObject* go = scene.CreateObject(name + ".Slot" + std::to_string(slots.size()), &setRoot->transform());
      Vec3 p = corners[corner] * (top && topCount < 4 ? 0.5f : 1.f);
      p.y = layers[layer];
      go->transform().SetLocalPosition(p);
      auto* slot = go->AddComponent<Slot>();
      slot->slotT = &go->transform();
      if (animBools) slot->animBoolName = "slot" + std::to_string(slots.size());
      if (layer > 0) {
        Slot* below = slots[(layer - 1) * 4 + static_cast<size_t>(corner)];
        slot->parentSlot = below;
        below->childSlot.push_back(slot);
      }
      slots.push_back(slot);
    }
  }
  return slots;
}

}  // namespace

engine::Template<Jelly> MakePieceTemplate(const Tuning& tuning, Transform* deadParent) {
  return [tuning, deadParent](Scene& scene) { return BuildPiece(scene, tuning, deadParent, false); };
}

engine::Template<JellyBase> MakePickupTemplate(const Tuning& tuning, Transform* deadParent) {
  return [tuning, deadParent](Scene& scene) -> JellyBase* { return BuildPiece(scene, tuning, deadParent, true); };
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

  player->forwardSpeed = tuning.forwardSpeed;
  player->horizontalSpeed = tuning.horizontalSpeed;
  player->maxHorizontalOffset = tuning.maxHorizontalOffset;
  player->horizontalKof = tuning.horizontalKof;
  player->verticalKof = tuning.verticalKof;
  player->rotareKof = tuning.rotareKof;
  player->maxRotare = tuning.maxRotare;
  player->speedRotare = tuning.speedRotare;
  player->ratioKof = tuning.ratioKof;
  player->volumeSpeed = tuning.volumeSpeed;
  player->speedCameraRotate = tuning.speedCameraRotate;
  player->speedCameraMove = tuning.speedCameraMove;
  player->distanceCamera = tuning.distanceCamera;
  player->hitGraceSeconds = tuning.hitGraceSeconds;
  player->hitMaxShare = tuning.hitMaxShare;
  player->hitTakesChildren = tuning.hitTakesChildren;
  player->hitCostGrowsWithVolume = tuning.hitCostGrowsWithVolume;
  player->_ratio = 1.f;
  player->jelly = MakePieceTemplate(tuning, deadParent);
  player->blobSlots = BuildSlotSet(scene, &go->transform(), "BlobSlots", {0.2f, 0.45f, 0.7f}, 2, 0.2f, true);
  // Both sets have ten slots, so a mode switch finds a slot for every piece either way.
  player->jellySlots = BuildSlotSet(scene, &go->transform(), "JellySlots", {0.2f, 0.5f, 0.8f}, 2, 0.3f, false);
  CheckSlotLayout(player->blobSlots, player->jellySlots, "blob slots", "jelly slots");

  // The merged surface, rebuilt every frame from the attached pieces.
  engine::GameObject* surface = scene.CreateObject("Surface", &go->transform());
  engine::MeshRenderer* mr = AttachVisual(surface, std::make_shared<engine::Mesh>(), "jelly", Color{1.f, 1.f, 1.f, 1.f});
  mr->material().SetColor("_RimColor", Color{1.f, 0.9f, 0.95f, 1.f});
  player->playerMat = &mr->material();
  auto* seed = surface->AddComponent<StaticMetaballSeed>();
  seed->player = player;
  seed->meshFilter = surface->GetComponent<engine::MeshFilter>();
  seed->gridSize = tuning.gridSize;
  seed->powerThreshold = tuning.powerThreshold;
  ShowMetaballErrorsOnOverlay(*seed);
  surface->AddComponent<AutoUpdate>();
  return player;
}

}  // namespace content
