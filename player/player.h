#pragma once
// The jelly blob: its run along the track, steering, volume and shape, slots and pieces, and
// its contacts with the road's triggers.
//
// A level: Initialize(points) places the blob at the start of the new track and refills the
// blob slots; StartMove() starts the Move frame task, which carries the blob along the track
// every frame until `isMove` is cleared by the finish or by the loss of the last piece.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"
#include "player/jelly.h"
#include "player/slot.h"
#include "track/interpolation_points.h"

namespace engine {
class Animator;
class Material;
class Image;
}  // namespace engine

class Player : public engine::Component {
 public:
  Player();
  ~Player() override;

  // ---- Fields, in declaration order ----
  // The blob's scene object; activated at the end of Initialize.
  engine::GameObject* playerGo = nullptr;
  // The blob's transform: place on the track, rotation, and local scale (its shape).
  engine::Transform* playerT = nullptr;
  // Bool "isRun", and one bool per blob slot.
  engine::Animator* playerAnim = nullptr;
  // Receives the fog heights of the level.
  engine::Material* playerMat = nullptr;
  // End of the run: true = finish reached, false = last piece lost.
  engine::Event<bool> onEndLevel;
  // The level's track and the two points on it: the blob's, and the look-ahead of the camera rig.
  std::unique_ptr<InterpolationPoints> interpolation;
  FollowPoint followPoint;
  FollowPoint followCamera;
  // Steering hints; bool "isActive".
  engine::Animator* tutorialBlob = nullptr;
  engine::Animator* tutorialJelly = nullptr;
  // Progress bar; its fill amount shows how far the blob has come.
  engine::Image* progress = nullptr;

 private:
  engine::Vec2 input{0.f};
  engine::Vec2 bufInput{0.f};
  engine::Vec2 screenView{0.f};

 public:
  float verticalKof = 1.6f;
  float horizontalKof = 3.4f;
  float maxHorizontalOffset = 1.7f;

 private:
  float horizontalOffset = 0.f;
  float currentHorizontalOffset = 0.f;

 public:
  float rotareKof = 60.f;
  float maxRotare = 25.f;
  float speedRotare = 5.f;

 private:
  float currentRotate = 0.f;
  bool isDown = false;

 public:
  bool isMove = false;

 private:
  bool isMoveHorizontal = true;

 public:
  float forwardSpeed = 7.f;
  float horizontalSpeed = 9.f;

 private:
  float currentDistanceCamera = 0.f;

 public:
  // The camera rig; the camera itself hangs below it.
  engine::Transform* cameraParentT = nullptr;
  // Integer "PosId" selects the camera placement for the mode.
  engine::Animator* cameraAnim = nullptr;
  // 0 = blob mode, 1 = jelly mode.
  int32_t skinId = 0;
  float speedCameraRotate = 120.f;
  float speedCameraMove = 3.f;
  int32_t distanceCamera = 6;

 private:
  float horizontalCamOffset = 0.f;

 public:
  // Storage of Volume and Ratio; a ratio of 1 is the undeformed blob.
  float _volume = 1.f;
  float _ratio = 1.f;
  // Rate per second at which the ratio returns to 1 in jelly mode while no drag is in progress.
  float ratioKof = 0.35f;
  // Template of the piece that is cloned into empty slots.
  engine::Template<Jelly> jelly;
  std::vector<Slot*> blobSlots;
  std::vector<Slot*> jellySlots;

 private:
  // The active slot set: points at blobSlots or jellySlots.
  std::vector<Slot*>* gameSlots = nullptr;

 public:
  // The pieces attached to the blob, in order of attachment. A piece is taken off the list before
  // it dies or is destroyed; the references turn empty should an object go some other way.
  std::vector<engine::Ref<Jelly>> gameJelly;
  // The blob's volume clamped to [1, 2], at every assignment of Volume.
  engine::Event<float> onVolume;
  // A pickup the blob has touched.
  engine::Event<Jelly*> onRemoveJelly;
  // A piece the blob lost while running (each piece of a loss, its children included).
  engine::Event<Jelly*> onLoseJelly;

 private:
  float currentVolume = 1.f;

 public:
  float volumeSpeed = 6.f;

 private:
  bool isVolumeAnim = false;
  float volumeBuf = 0.f;
  bool oneReskin = false;

 public:
  // How a hit costs pieces. A contact is every loss within contactSeconds of its first one;
  // it takes at most hitMaxShare of the pieces the blob had when it began (at least one),
  // and for hitGraceSeconds after it further hits cost nothing. With hitTakesChildren a lost
  // piece takes the pieces of its child slots along; with hitCostGrowsWithVolume a piece
  // costs its volume times the blob's volume above 1, else just its own volume.
  float hitGraceSeconds = 0.25f;
  float hitMaxShare = 0.6f;
  bool hitTakesChildren = false;
  bool hitCostGrowsWithVolume = true;
  float contactSeconds = 0.1f;
  // A contact began a grace time of this many seconds (not fired when there is none).
  engine::Event<float> onGrace;
  // A hit that cost nothing: the grace time or the share of the contact spared the piece.
  engine::Event<Jelly*> onSpared;

  // False when the blob enters a gate; true when it leaves one or enters jelly mode.
  engine::Event<bool> onActiveFrame;
  // The blob's volume clamped to [1, 2], then its ratio.
  engine::Event<float, float> onValueFrame;

  // Initialize also fills the slots at once, so the blob shows from the level's first frame
  // (otherwise the refill starts after its 0.25 s wait).
  bool fillOnInitialize = false;

  // ---- Run loop ----
  // Prepares a level on the road's points (at least one; refuses an empty list with
  // engine::Error before changing anything).
  void Initialize(const std::vector<engine::Vec3>& pointLevel);
  // Starts the Move task unless the blob is already running; always hides the steering hint.
  void StartMove();
  engine::FrameTask Move();
  void SetCameraFollower();
  void SetCamera();

  // ---- Steering ----
  void SetInput(engine::Vec2 v);
  void OnUp();

  // ---- Volume, shape and slots ----
  float Volume() const { return _volume; }
  void SetVolume(float value);
  float Ratio() const { return _ratio; }
  void SetRatio(float value);
  void SetValues();
  engine::FrameTask VolumeAnim();
  engine::FrameTask ReSizeAnim();
  void ReSize();
  engine::FrameTask ReSkinAnim();
  void ReSkin();
  void UpdateAnimBool();
  void AddJelly(Jelly* piece);
  void SubtractJelly(Jelly* piece);

  // ---- Contacts ----
  void OnTriggerEnter(engine::Collider& other) override;

  // ---- Read-only views of the private state ----
  engine::Vec2 Input() const { return input; }
  engine::Vec2 BufInput() const { return bufInput; }
  engine::Vec2 ScreenView() const { return screenView; }
  float HorizontalOffset() const { return horizontalOffset; }
  float CurrentHorizontalOffset() const { return currentHorizontalOffset; }
  float CurrentRotate() const { return currentRotate; }
  bool IsDown() const { return isDown; }
  bool IsMoveHorizontal() const { return isMoveHorizontal; }
  float CurrentDistanceCamera() const { return currentDistanceCamera; }
  float HorizontalCamOffset() const { return horizontalCamOffset; }
  const std::vector<Slot*>& GameSlots() const { return *gameSlots; }
  float CurrentVolume() const { return currentVolume; }
  bool IsVolumeAnim() const { return isVolumeAnim; }
  float VolumeBuf() const { return volumeBuf; }
  bool OneReskin() const { return oneReskin; }
  // True while pieces are moving over to the other slot set.
  bool IsReSkinning() const { return *reSkinning_ > 0; }
  // True while hits cost nothing after a contact.
  bool InGrace() const;
  // Contacts that cost the blob pieces since Initialize.
  int Contacts() const { return contacts_; }
  // Seconds of grace left (0 outside it).
  float GraceLeft() const;

 private:
  // One slot of the refill: clones a piece for slot i if the blob has the volume and the slot is empty.
  void RefillSlot(size_t i);
  Slot* SpawnSlot(size_t i) const;
  void MeasureScreenView();
  void SetProgress(float fill);
  float ClampedVolume() const;
  void RemoveFromGame(Jelly* piece);
  bool InGame(const Jelly* piece) const;
  // The first slot of the active set that holds no piece, or nullptr.
  Slot* FirstFreeSlot() const;
  // The first live piece whose slot is not in the active set, or nullptr.
  Jelly* NextPieceToMoveOver() const;
  // Gives `piece` a free slot of the active set; a piece with no slot left for it is taken off the
  // blob and destroyed, its volume kept. False when the piece was dropped.
  bool MoveOver(Jelly* piece);
  // Whether the hit on `piece` is spared by the contact rules; opens a new contact if none is.
  bool SparedByContact();
  // Takes `piece` off the blob for good and fires onLoseJelly.
  void Lose(Jelly* piece);

  // The contact in progress: its start in scene time, the pieces at its start and lost in it.
  double contactStart_ = -1.0;
  int contactPieces_ = 0;
  int contactLost_ = 0;
  int contacts_ = 0;

  // Mode switches in progress; the refill holds still meanwhile, since the slots of the new set
  // are spoken for by the pieces moving over.
  std::shared_ptr<int> reSkinning_ = std::make_shared<int>(0);
};
