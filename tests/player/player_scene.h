#pragma once
// A headless scene around one Player: the blob with both slot sets, a piece template, the camera
// rig with its camera, the hint and camera animators, and helpers that place road objects
// (obstacles, pickups, markers, gates, the finish) with real colliders, so every contact in a
// test comes from the physics world.
//
// The blob runs along +z from the origin; a positive sideways offset is toward -x (its left).
// Blob slots, in blob-local units:  0 centre (0, 0.5, 0), children 1 and 2;
//                                   1 right (1, 0.5, 0), parent 0, child 3;
//                                   2 left (-1, 0.5, 0), parent 0;
//                                   3 right top (1, 1.2, 0), parent 1.
// Jelly slots: 6, stacked above the centre, all growing from the first.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/headless.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/services/services.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "level/enemy_frame.h"
#include "player/jelly.h"
#include "player/joystick1.h"
#include "player/player.h"
#include "player/slot.h"

namespace player_test {

using engine::Vec2;
using engine::Vec3;

// Remembers every pattern played.
class RecordingHaptics : public engine::Haptics {
 public:
  explicit RecordingHaptics(std::vector<engine::HapticPattern>* out) : out_(out) {}
  void Play(engine::HapticPattern p) override { out_->push_back(p); }

 private:
  std::vector<engine::HapticPattern>* out_;
};

inline std::vector<Vec3> StraightRoad(float length, float step = 10.f) {
  std::vector<Vec3> pts;
  for (float z = 0.f; z <= length + 1e-3f; z += step) pts.push_back({0.f, 0.f, z});
  return pts;
}

struct PlayerScene {
  engine::Scene scene;
  engine::HeadlessRunner run{scene, 0.02f};  // one physics step per frame
  Player* player = nullptr;
  engine::GameObject* blob = nullptr;
  engine::Animator* playerAnim = nullptr;
  engine::Animator* tutorialBlob = nullptr;
  engine::Animator* tutorialJelly = nullptr;
  engine::Animator* cameraAnim = nullptr;
  engine::Transform* rig = nullptr;
  engine::Camera* camera = nullptr;
  engine::Transform* deadParent = nullptr;
  engine::Transform* road = nullptr;
  std::vector<Slot*> blobSlots;
  std::vector<Slot*> jellySlots;

  // What the player reported.
  std::vector<bool> endLevel;
  std::vector<float> volumes;
  std::vector<bool> activeFrame;
  std::vector<Vec2> valueFrame;
  std::vector<Jelly*> removed;
  std::vector<engine::HapticPattern> haptics;
  int onDeadCount = 0;
  int onCreateCount = 0;

  float pieceVolume = 0.1f;

  // The UI: a canvas on the 540 x 960 screen, the progress bar and a full-screen drag pad wired
  // as the game wires it (drag -> SetInput, release -> OnUp, touch down -> StartMove).
  engine::Canvas* canvas = nullptr;
  engine::Image* progress = nullptr;
  Joystick1* pad = nullptr;

  PlayerScene() {
    engine::Random::Seed(7);
    engine::Services::Get().SetHaptics(std::make_unique<RecordingHaptics>(&haptics));
    deadParent = &scene.CreateObject("dead pieces")->transform();
    road = &scene.CreateObject("road")->transform();

    rig = &scene.CreateObject("camera rig")->transform();
    auto* camGo = scene.CreateObject("camera", rig);
    camGo->tag = "MainCamera";
    camGo->transform().SetLocalPosition({0.f, 4.f, -7.f});
    camGo->transform().SetLocalEulerAngles({20.f, 0.f, 0.f});
    camera = camGo->AddComponent<engine::Camera>();
    cameraAnim = camGo->AddComponent<engine::Animator>();
    tutorialBlob = scene.CreateObject("hint blob")->AddComponent<engine::Animator>();
    tutorialJelly = scene.CreateObject("hint jelly")->AddComponent<engine::Animator>();

    blob = scene.CreateObject("blob");
    blob->tag = "Player";
    player = blob->AddComponent<Player>();
    playerAnim = blob->AddComponent<engine::Animator>();
    blob->AddComponent<engine::MeshFilter>();
    auto* mr = blob->AddComponent<engine::MeshRenderer>();
    auto* trigger = blob->AddComponent<engine::SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 0.5f;

    Slot* s0 = MakeSlot("slot centre", {0.f, 0.5f, 0.f}, "isCentre");
    Slot* s1 = MakeSlot("slot right", {1.f, 0.5f, 0.f}, "isRight");
    Slot* s2 = MakeSlot("slot left", {-1.f, 0.5f, 0.f}, "isLeft");
    Slot* s3 = MakeSlot("slot right top", {1.f, 1.2f, 0.f}, "isRightTop");
    s1->parentSlot = s0;
    s2->parentSlot = s0;
    s3->parentSlot = s1;
    s0->childSlot = {s1, s2};
    s1->childSlot = {s3};
    blobSlots = {s0, s1, s2, s3};
    for (int i = 0; i < 6; ++i) {
      Slot* s = MakeSlot("jelly slot " + std::to_string(i), {0.f, 0.3f + 0.25f * static_cast<float>(i), 0.f}, "");
      if (i > 0) s->parentSlot = jellySlots.front();
      jellySlots.push_back(s);
    }

    Player& p = *player;
    p.playerGo = blob;
    p.playerT = &blob->transform();
    p.playerAnim = playerAnim;
    p.playerMat = &mr->material();
    p.tutorialBlob = tutorialBlob;
    p.tutorialJelly = tutorialJelly;
    p.verticalKof = 1.f;
    p.horizontalKof = 3.f;
    p.maxHorizontalOffset = 1.5f;
    p.rotareKof = 40.f;
    p.maxRotare = 25.f;
    p.speedRotare = 4.f;
    p.forwardSpeed = 10.f;
    p.horizontalSpeed = 8.f;
    p.cameraParentT = rig;
    p.cameraAnim = cameraAnim;
    p.speedCameraRotate = 120.f;
    p.speedCameraMove = 4.f;
    // The original hit rules: a hit takes the piece with the pieces of its child slots, costs
    // grow with the blob, no grace time.
    p.hitGraceSeconds = 0.f;
    p.hitMaxShare = 1.f;
    p.hitTakesChildren = true;
    p.hitCostGrowsWithVolume = true;
    p.distanceCamera = 8;
    p.ratioKof = 2.f;
    p.volumeSpeed = 10.f;
    p.blobSlots = blobSlots;
    p.jellySlots = jellySlots;
    p.jelly = PieceTemplate();

    AddUi();

    p.onEndLevel.Add([this](bool ok) { endLevel.push_back(ok); });
    p.onVolume.Add([this](float v) { volumes.push_back(v); });
    p.onActiveFrame.Add([this](bool a) { activeFrame.push_back(a); });
    p.onValueFrame.Add([this](float v, float r) { valueFrame.push_back({v, r}); });
    p.onRemoveJelly.Add([this](Jelly* j) { removed.push_back(j); });
  }

  ~PlayerScene() { engine::Services::Get().Reset(); }

  void AddUi() {
    scene.AddSystem(std::make_unique<engine::UiSystem>());
    auto* root = scene.CreateObject("canvas");
    canvas = root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::RectTransform>();
    auto* bar = scene.CreateObject("progress", root ? &root->transform() : nullptr);
    bar->AddComponent<engine::RectTransform>();
    progress = bar->AddComponent<engine::Image>();
    player->progress = progress;
    auto* area = scene.CreateObject("drag pad", &root->transform());
    area->AddComponent<engine::RectTransform>()->StretchToParent();
    pad = area->AddComponent<Joystick1>();
    pad->swipeDirectionDistance = 0.12f;
    Player* pl = player;
    pad->onDrag.Add([pl](Vec2 v) { pl->SetInput(v); });
    pad->onClick.Add([pl] { pl->OnUp(); });
    pad->onDown.Add([pl] { pl->StartMove(); });
  }

  Slot* MakeSlot(const std::string& name, Vec3 local, const std::string& animBool) {
    auto* go = scene.CreateObject(name, &blob->transform());
    go->transform().SetLocalPosition(local);
    auto* s = go->AddComponent<Slot>();
    s->slotT = &go->transform();
    s->animBoolName = animBool;
    return s;
  }

  // A piece: a solid sphere on a body frozen in every axis, its own mesh, wired to the player.
  Jelly* MakePiece(const std::string& name) {
    auto* go = scene.CreateObject(name);
    auto* j = go->AddComponent<Jelly>();
    j->jellyGo = go;
    j->jellyT = &go->transform();
    go->AddComponent<engine::MeshFilter>();
    j->jellyMr = go->AddComponent<engine::MeshRenderer>();
    auto* sphere = go->AddComponent<engine::SphereCollider>();
    sphere->radius = 0.2f;
    j->jelleRb = go->AddComponent<engine::Rigidbody>();
    j->jelleRb->constraints = engine::RigidbodyConstraints::FreezeAll;
    j->otherParent = deadParent;
    j->volume = pieceVolume;
    j->timeAnim = 0.1f;
    Player* p = player;
    j->onDead.Add([this, p](Jelly* piece) {
      ++onDeadCount;
      p->SubtractJelly(piece);
    });
    j->onCreate.Add([this, p](Jelly* piece) {
      ++onCreateCount;
      p->AddJelly(piece);
    });
    return j;
  }

  engine::Template<Jelly> PieceTemplate() {
    return [this](engine::Scene&) {
      Jelly* j = MakePiece("piece");
      j->jellyMr->enabled = false;  // the blob's surface draws attached pieces
      j->jellyGo->SetActive(false);
      return j;
    };
  }

  // A free piece on the road at a world position.
  Jelly* Pickup(Vec3 at, float volume) {
    Jelly* j = MakePiece("pickup");
    j->volume = volume;
    j->transform().SetParent(road);
    j->transform().SetPosition(at);
    return j;
  }

  // A solid box on the road, tagged "Enemy" unless another tag is given (no body: scene geometry).
  engine::GameObject* Box(Vec3 center, Vec3 size, const std::string& tag = "Enemy") {
    auto* go = scene.CreateObject(tag, road);
    go->tag = tag;
    go->transform().SetPosition(center);
    go->AddComponent<engine::BoxCollider>()->size = size;
    return go;
  }

  // A trigger slab across the road at distance z.
  engine::GameObject* TriggerAt(float z, const std::string& tag, engine::Transform* parent = nullptr) {
    auto* go = scene.CreateObject(tag, parent ? parent : road);
    go->tag = tag;
    go->transform().SetPosition({0.f, 1.f, z});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size = {8.f, 4.f, 0.2f};
    box->isTrigger = true;
    return go;
  }

  void Initialize(const std::vector<Vec3>& points) {
    player->Initialize(points);
    run.Frames(20);  // the refill fills every slot 0.25 s later
  }

  void Start() {
    player->StartMove();
    run.Frame();
  }

  // Runs until the blob has passed world z, or the run has stopped.
  void RunToZ(float z, int maxFrames = 5000) {
    run.RunUntil([&] { return !player->isMove || blob->transform().Position().z >= z; }, maxFrames);
  }

  int LivePieces() const {
    int n = 0;
    for (const auto& j : player->gameJelly) n += j && j->isLive ? 1 : 0;
    return n;
  }
  static int Count(const std::vector<engine::HapticPattern>& v, engine::HapticPattern p) {
    int n = 0;
    for (auto x : v) n += x == p ? 1 : 0;
    return n;
  }
};

}  // namespace player_test
