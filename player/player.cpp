#include "player/player.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/services/services.h"
#include "engine/ui/image.h"
#include "level/enemy_frame.h"
#include "player/camera_control.h"

using engine::Vec2;
using engine::Vec3;

namespace {

void PlayHaptic(engine::HapticPattern pattern) { engine::Services::Get().Haptic().Play(pattern); }

void SetAnimBool(engine::Animator* anim, const std::string& name, bool value) {
  if (anim) anim->SetBool(name, value);
}

// `value` bounded to [-bound, bound]: above the bound it becomes the bound, else below its
// negation it becomes the negation.
float Bound(float value, float bound) {
  if (value > bound) return bound;
  if (value < -bound) return -bound;
  return value;
}

// A screen fraction of zero (no camera, or a degenerate view) gives no steering rather than an
// infinite one.
float DivideOrZero(float v, float divisor) { return divisor != 0.f ? v / divisor : 0.f; }

// `d` turned by `degrees` about the vertical axis.
Vec3 TurnAboutY(const Vec3& d, float degrees) {
  const float a = degrees * engine::kDeg2Rad;
  const float c = std::cos(a), s = std::sin(a);
  return {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
}

}  // namespace

Player::Player() : gameSlots(&blobSlots) {}
Player::~Player() = default;

// ---------------------------------------------------------------------------------------------
// Run loop
// ---------------------------------------------------------------------------------------------

void Player::Initialize(const std::vector<Vec3>& pointLevel) {
  if (pointLevel.empty())
    throw engine::Error("The player needs a track of at least one point; the level's point list is empty.");

  for (const engine::Ref<Jelly>& piece : gameJelly)
    if (Jelly* j = piece.Get()) j->Destroy();
  gameJelly.clear();
  for (Slot* slot : blobSlots) slot->jelly.Reset();
  for (Slot* slot : jellySlots) slot->jelly.Reset();

  SetVolume(1.f);
  skinId = 0;
  currentVolume = 1.f;
  gameSlots = &blobSlots;
  StartTask(ReSizeAnim());

  oneReskin = false;
  // A level starts with the blob hint alone, also when the last one ended in a jelly stretch.
  SetAnimBool(tutorialJelly, "isActive", false);
  SetAnimBool(tutorialBlob, "isActive", true);
  SetProgress(0.f);

  interpolation = std::make_unique<InterpolationPoints>(pointLevel);
  followPoint = FollowPoint(0.f);
  interpolation->GetFollowerPosition(followPoint);
  currentDistanceCamera = static_cast<float>(distanceCamera);
  followCamera = FollowPoint(followPoint.distance + static_cast<float>(distanceCamera));
  interpolation->GetFollowerPosition(followCamera);

  horizontalOffset = 0.f;
  currentHorizontalOffset = 0.f;
  currentRotate = 0.f;
  contactStart_ = -1.0;
  contacts_ = 0;
  horizontalCamOffset = 0.f;

  if (playerT) {
    playerT->SetPosition(followPoint.position);
    playerT->SetRotation(engine::LookRotation(-followPoint.direction, engine::kUp));
  }
  // Filled once the blob stands at the start of the new road: a piece made before would fly
  // in from where the last level ended, stretching the surface over the whole way.
  if (fillOnInitialize) ReSize();
  if (cameraAnim) cameraAnim->SetInteger("PosId", skinId);
  SetCamera();

  if (playerMat) {
    const float y = interpolation->points.back().y;
    playerMat->SetFloat("_FogMinHeight", y - 12.5f);
    playerMat->SetFloat("_FogMaxHeight", y - 7.5f);
  }

  isMoveHorizontal = true;
  isDown = false;
  MeasureScreenView();
  if (playerGo) playerGo->SetActive(true);
  // Filled where the blob now stands: pieces made before it moved would fly in from the end of
  // the last level's road.
  if (fillOnInitialize) ReSize();
}

void Player::MeasureScreenView() {
  const engine::Camera* cam = engine::Camera::Main(scene());
  if (!cam) {
    // Without a camera the steering has nothing to measure against; it stays still.
    engine::LogError("Player \"{}\": no main camera to measure the lane on screen; steering is off.",
                     gameObject().name);
    screenView = Vec2{0.f};
    return;
  }
  const engine::Screen& screen = scene().screen;
  const Vec3 s = engine::SideVector(followPoint.direction);
  const Vec3 p = followPoint.position;
  const Vec3 a = cam->WorldToScreenPoint(p - maxHorizontalOffset * s);
  const Vec3 b = cam->WorldToScreenPoint(p + maxHorizontalOffset * s);
  const Vec3 c = cam->WorldToScreenPoint(p);
  const Vec3 d = cam->WorldToScreenPoint(p + Vec3{0.f, 3.f, 0.f});
  screenView.x = (a.x - b.x) / static_cast<float>(std::max(screen.width, 1));
  screenView.y = (c.y - d.y) / static_cast<float>(std::max(screen.height, 1));
}

void Player::StartMove() {
  if (!isMove) StartTask(Move());
  SetAnimBool(tutorialBlob, "isActive", false);
}

engine::FrameTask Player::Move() {
  isMove = true;
  SetAnimBool(playerAnim, "isRun", true);
  while (true) {
    if (!isMove || !interpolation) {
      SetAnimBool(playerAnim, "isRun", false);
      isMove = false;
      co_return;
    }
    const float dt = time().deltaTime;
    const float f = followPoint.direction.y > 0.1f ? 2.f : 1.f;
    followPoint.distance += dt * forwardSpeed * f;
    interpolation->GetFollowerPosition(followPoint);

    const float length = interpolation->Length();
    const float camDistance = static_cast<float>(distanceCamera);
    if (followPoint.distance + camDistance > length - 10.f)
      currentDistanceCamera = std::abs(length - 10.f - followPoint.distance);
    followCamera.distance = followPoint.distance + engine::Clamp(currentDistanceCamera, 0.f, camDistance);
    interpolation->GetFollowerPosition(followCamera);

    // Each easing step goes at most all the way to its target: on a slow frame (a phone at a
    // few frames a second) a larger step would overshoot, and swing wider every frame.
    currentHorizontalOffset += engine::Clamp01(horizontalSpeed * dt) * (horizontalOffset - currentHorizontalOffset);
    const Vec3 side = engine::SideVector(followPoint.direction);
    if (playerT) playerT->SetPosition(followPoint.position + currentHorizontalOffset * side);

    currentRotate += engine::Clamp01(speedRotare * dt) * (0.f - currentRotate);
    const Vec3 facing = TurnAboutY(followPoint.direction, -currentRotate);
    if (playerT) playerT->SetRotation(engine::LookRotation(-facing, engine::kUp));

    if (!isMoveHorizontal && !isDown) {
      SetRatio(Ratio() + engine::Clamp01(ratioKof * dt) * (1.f - Ratio()));
      SetValues();
    }
    SetCameraFollower();
    SetProgress(length > 10.f ? followPoint.distance / (length - 10.f) : 1.f);
    co_await engine::NextFrame();
  }
}

void Player::SetProgress(float fill) {
  if (progress) progress->fillAmount = fill;
}

void Player::SetCameraFollower() {
  if (!cameraParentT) return;
  const float dt = time().deltaTime;
  horizontalCamOffset += (currentHorizontalOffset - horizontalCamOffset) * engine::Clamp01(dt * speedCameraMove);
  cameraParentT->SetPosition(followPoint.position + horizontalCamOffset * engine::SideVector(followPoint.direction));
  const engine::Quat target = engine::LookRotation(followCamera.position - followPoint.position, engine::kUp);
  cameraParentT->SetRotation(RotateTowards(cameraParentT->Rotation(), target, dt * speedCameraRotate));
}

void Player::SetCamera() {
  if (!cameraParentT) return;
  cameraParentT->SetPosition(followPoint.position);
  cameraParentT->SetRotation(engine::LookRotation(followCamera.position - followPoint.position, engine::kUp));
}

// ---------------------------------------------------------------------------------------------
// Steering
// ---------------------------------------------------------------------------------------------

void Player::SetInput(Vec2 v) {
  if (!isMove) return;
  input = Vec2{DivideOrZero(v.x, screenView.x), DivideOrZero(v.y, screenView.y)};
  if (!isDown) {
    // The first input of a drag only sets the reference.
    bufInput = input;
    isDown = true;
  }
  if (isMoveHorizontal) {
    const float d = bufInput.x - input.x;
    horizontalOffset = Bound(horizontalOffset + d * horizontalKof, maxHorizontalOffset);
    currentRotate = Bound(currentRotate + d * rotareKof, maxRotare);
  } else {
    SetRatio(Ratio() + (bufInput.y - input.y) * verticalKof);
    SetValues();
    if (Ratio() > 2.f) {
      SetRatio(2.f);
      SetValues();
    } else if (Ratio() < 0.5f) {
      SetRatio(0.5f);
      SetValues();
    }
    onValueFrame.Invoke(ClampedVolume(), Ratio());
  }
  bufInput = input;
}

void Player::OnUp() { isDown = false; }

// ---------------------------------------------------------------------------------------------
// Volume, shape and slots
// ---------------------------------------------------------------------------------------------

float Player::ClampedVolume() const { return engine::Clamp(_volume, 1.f, 2.f); }

void Player::SetVolume(float value) {
  _volume = value;
  if (!isVolumeAnim) StartTask(VolumeAnim());
  onVolume.Invoke(ClampedVolume());
}

void Player::SetRatio(float value) {
  _ratio = value;
  SetValues();
}

void Player::SetValues() {
  if (!playerT) return;
  const float c = engine::Clamp(currentVolume, 1.f, 2.f);
  playerT->SetLocalScale(Vec3{c / _ratio, c * _ratio, c});
}

engine::FrameTask Player::VolumeAnim() {
  isVolumeAnim = true;
  while (currentVolume > Volume() + 0.01f || currentVolume < Volume() - 0.01f) {
    currentVolume += (Volume() - currentVolume) * engine::Clamp01(time().deltaTime * volumeSpeed);
    SetValues();
    co_await engine::NextFrame();
  }
  currentVolume = Volume();
  SetValues();
  isVolumeAnim = false;
}

Slot* Player::SpawnSlot(size_t i) const {
  const std::vector<Slot*>& slots = *gameSlots;
  Slot* slot = slots[i];
  if (!slot->parentSlot) return slot;
  if (slot->parentSlot->isActive()) return slot->parentSlot;
  // Grow from a neighbour's parent. A neighbour that is missing or has no parent is passed over,
  // falling back to the slot's own parent.
  if (i >= 1 && slots[i - 1]->parentSlot && slots[i - 1]->parentSlot->isActive()) return slots[i - 1]->parentSlot;
  if (i >= 2 && slots[i - 2]->parentSlot) return slots[i - 2]->parentSlot;
  return slot->parentSlot;
}

void Player::RefillSlot(size_t i) {
  Slot* slot = (*gameSlots)[i];
  if (Volume() < 1.f || slot->isActive() || !jelly) return;
  Slot* spawn = SpawnSlot(i);
  Jelly* piece = scene().Clone(jelly, spawn->slotT);
  if (piece->jellyGo) piece->jellyGo->SetActive(true);
  piece->SetFollow(slot);
  gameJelly.emplace_back(piece);
}

engine::FrameTask Player::ReSizeAnim() {
  co_await engine::Seconds(0.25f);
  // The slot set can change during the refill (mode switch); each step reads the current one.
  for (size_t i = 0; i < gameSlots->size(); ++i) {
    // While pieces move over to the other set, its empty slots are theirs: a piece cloned into
    // one now would be paired with a piece moving in.
    while (*reSkinning_ > 0) co_await engine::NextFrame();
    if (i >= gameSlots->size()) break;
    RefillSlot(i);
    if (isMove) co_await engine::NextFrame();
  }
  UpdateAnimBool();
}

void Player::ReSize() {
  for (size_t i = 0; i < gameSlots->size(); ++i) RefillSlot(i);
  UpdateAnimBool();
}

Slot* Player::FirstFreeSlot() const {
  for (Slot* slot : *gameSlots)
    if (!slot->isActive()) return slot;
  return nullptr;
}

Jelly* Player::NextPieceToMoveOver() const {
  for (const engine::Ref<Jelly>& ref : gameJelly) {
    Jelly* piece = ref.Get();
    if (!piece || !piece->isLive) continue;
    Slot* slot = piece->slotFollow.Get();
    const bool holdsOne =
        slot && slot->jelly == piece && std::find(gameSlots->begin(), gameSlots->end(), slot) != gameSlots->end();
    if (!holdsOne) return piece;
  }
  return nullptr;
}

bool Player::MoveOver(Jelly* piece) {
  if (Slot* slot = FirstFreeSlot()) {
    piece->SetFollow(slot);
    if (slot->jelly == piece) return true;
  }
  // No slot left for it: the blob keeps its volume, the piece goes rather than sit off the set.
  engine::LogError("Player \"{}\": no free slot for a piece moving over to the other slot set.", gameObject().name);
  RemoveFromGame(piece);
  scene().Destroy(piece->jellyGo ? piece->jellyGo : &piece->gameObject());
  return false;
}

engine::FrameTask Player::ReSkinAnim() {
  {
    // Counted while it runs, also when the task is dropped half-way (its frame goes, and with it
    // this guard), so a refill never waits for a switch that is gone. The count is shared: a
    // dropped task's frame can be freed after the component.
    struct Switching {
      std::shared_ptr<int> count;
      explicit Switching(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
      ~Switching() { --*count; }
    } switching(reSkinning_);
    // Each step moves the first piece still outside the active set into its first free slot:
    // with nothing lost on the way piece i takes slot i, and a piece lost meanwhile leaves no
    // gap and shifts no other piece past the one it should move.
    while (Jelly* piece = NextPieceToMoveOver()) {
      MoveOver(piece);
      if (isMove) co_await engine::NextFrame();
    }
  }
  UpdateAnimBool();
  SetRatio(1.f);
}

void Player::ReSkin() {
  while (Jelly* piece = NextPieceToMoveOver()) MoveOver(piece);
  UpdateAnimBool();
  SetRatio(1.f);
}

void Player::UpdateAnimBool() {
  if (!isMoveHorizontal || !playerAnim) return;
  for (Slot* slot : blobSlots) playerAnim->SetBool(slot->animBoolName, slot->isActive());
}

bool Player::InGame(const Jelly* piece) const {
  return std::find(gameJelly.begin(), gameJelly.end(), piece) != gameJelly.end();
}

void Player::RemoveFromGame(Jelly* piece) {
  // References to objects destroyed some other way go at the same time.
  gameJelly.erase(std::remove_if(gameJelly.begin(), gameJelly.end(),
                                 [piece](const engine::Ref<Jelly>& r) { return r == piece || !r; }),
                  gameJelly.end());
}

void Player::AddJelly(Jelly* piece) {
  // A dead piece (a pickup that hit an obstacle and is falling) cannot be caught, and a piece
  // that already belongs to the blob is not picked up a second time.
  if (!piece || !piece->isLive || InGame(piece)) return;
  onRemoveJelly.Invoke(piece);
  PlayHaptic(engine::HapticPattern::Light);
  if (!isMove) return;
  // Below volume 1 the pickup itself fills the first empty slot. During a mode switch the empty
  // slots of the new set are first of all for the pieces still moving over.
  Slot* free = nullptr;
  if (Volume() < 1.f) {
    size_t pending = 0;
    for (const engine::Ref<Jelly>& ref : gameJelly) {
      Jelly* j = ref.Get();
      Slot* slot = j && j->isLive ? j->slotFollow.Get() : nullptr;
      if (j && j->isLive && !(slot && std::find(gameSlots->begin(), gameSlots->end(), slot) != gameSlots->end()))
        ++pending;
    }
    for (Slot* slot : *gameSlots) {
      if (slot->isActive()) continue;
      if (pending == 0) {
        free = slot;
        break;
      }
      --pending;
    }
  }
  if (free) {
    gameJelly.emplace_back(piece);
    piece->SetFollow(free);
    UpdateAnimBool();
  } else {
    // At volume 1 or more, or with every slot taken, the pickup only adds its volume: a piece
    // without a slot would sit on the road and stretch the blob's surface out to it.
    scene().Destroy(piece->jellyGo ? piece->jellyGo : &piece->gameObject());
  }
  SetVolume(Volume() + piece->volume);
}

bool Player::InGrace() const { return GraceLeft() > 0.f; }

float Player::GraceLeft() const {
  if (contactStart_ < 0.0 || hitGraceSeconds <= 0.f) return 0.f;
  const double end = contactStart_ + contactSeconds + hitGraceSeconds;
  return static_cast<float>(std::max(0.0, end - time().time));
}

bool Player::SparedByContact() {
  const double now = time().time;
  const bool open = contactStart_ >= 0.0 && now < contactStart_ + contactSeconds + std::max(hitGraceSeconds, 0.f);
  if (!open) {
    contactStart_ = now;
    contactPieces_ = static_cast<int>(gameJelly.size());
    contactLost_ = 0;
    ++contacts_;
    if (hitGraceSeconds > 0.f) onGrace.Invoke(hitGraceSeconds);
  } else if (now >= contactStart_ + contactSeconds) {
    return true;  // the grace after the contact
  }
  if (hitMaxShare < 1.f) {
    const int cap = std::max(1, static_cast<int>(std::floor(hitMaxShare * static_cast<float>(contactPieces_) + 1e-4f)));
    if (contactLost_ >= cap) return true;
  }
  return false;
}

void Player::Lose(Jelly* piece) {
  const float cost = hitCostGrowsWithVolume ? piece->volume * std::max(Volume(), 1.f) : piece->volume;
  SetVolume(Volume() - cost);
  RemoveFromGame(piece);
  piece->Dead();
  ++contactLost_;
  onLoseJelly.Invoke(piece);
}

void Player::SubtractJelly(Jelly* piece) {
  if (!isMove || !piece) return;
  Slot* slot = piece->slotFollow.Get();
  if (!slot && !InGame(piece)) {
    // A free piece that is not part of the blob costs the blob nothing; it just dies.
    piece->Dead();
    return;
  }
  if (SparedByContact()) {
    onSpared.Invoke(piece);
    return;
  }
  PlayHaptic(engine::HapticPattern::Success);
  if (slot && hitTakesChildren) {
    for (Slot* child : slot->childSlot) {
      Jelly* c = child ? child->ActiveJelly() : nullptr;
      if (c) Lose(c);
    }
  }
  Lose(piece);
  UpdateAnimBool();
  StartTask(ReSizeAnim());
  if (gameJelly.empty()) {
    isMove = false;
    onEndLevel.Invoke(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Contacts
// ---------------------------------------------------------------------------------------------

void Player::OnTriggerEnter(engine::Collider& other) {
  if (!isMove) return;
  engine::GameObject& go = other.gameObject();
  if (go.CompareTag("Finish")) {
    isMove = false;
    onEndLevel.Invoke(true);
  } else if (go.CompareTag("ReSkin")) {
    if (skinId != 0) {
      skinId = 0;
      gameSlots = &blobSlots;
    } else {
      skinId = 1;
      gameSlots = &jellySlots;
      if (!oneReskin) {
        SetAnimBool(tutorialJelly, "isActive", true);
        oneReskin = true;
      }
      onValueFrame.Invoke(ClampedVolume(), Ratio());
      onActiveFrame.Invoke(true);
    }
    if (cameraAnim) cameraAnim->SetInteger("PosId", skinId);
    StartTask(ReSkinAnim());
    if (isMoveHorizontal) horizontalOffset = 0.f;
    isMoveHorizontal = !isMoveHorizontal;
  } else if (go.CompareTag("EnemyFrame")) {
    if (EnemyFrame* frame = go.GetComponent<EnemyFrame>()) frame->isActive = false;
    volumeBuf = Volume();
    SetAnimBool(tutorialJelly, "isActive", false);
    onActiveFrame.Invoke(false);
  } else if (go.CompareTag("EndEnemyFrame")) {
    onValueFrame.Invoke(ClampedVolume(), Ratio());
    onActiveFrame.Invoke(true);
    if (Volume() == volumeBuf) {
      PlayHaptic(engine::HapticPattern::Success);
      engine::Transform* parent = go.transform().Parent();
      if (EnemyFrame* frame = parent ? parent->gameObject().GetComponent<EnemyFrame>() : nullptr) frame->Effect();
    } else {
      PlayHaptic(engine::HapticPattern::Failure);
    }
  }
}
