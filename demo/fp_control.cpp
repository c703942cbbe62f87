/*
 * Turns input into walking and looking each frame, then fires on a Space press. Start takes the
 * angles from the camera's present direction and records the mouse position, so the first Update
 * neither snaps the view nor sees a false mouse jump. Both walkers share the cast through the
 * screen centre and differ in what a hit leads to.
 */
#include "demo/fp_control.h"

#include <algorithm>
#include <cmath>

#include "demo/dungeon_control.h"
#include "demo/weapon.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "sculpt/sculpt_utils.h"

using engine::Key;
using engine::Vec3;

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kFallSpeed = 3.f;  // units per second
}  // namespace

void FPControl::Start() {
  if (myCamera) {
    const Vec3 f = myCamera->transform().Forward();
    // Rounding can leave y just past 1, where asin would give NaN.
    _phi = std::asin(std::clamp(f.y, -1.f, 1.f));
    _theta = std::atan2(f.z, f.x);
  }
  const engine::Vec2 mouse = scene().input.MousePosition();
  _mx = mouse.x;
  _my = mouse.y;
}

void FPControl::Update() {
  const engine::Input& input = scene().input;
  if (myCamera) {
    // Walking on the ground plane of the view, plus the steady fall.
    const float h = input.GetAxis("Horizontal"), v = input.GetAxis("Vertical");
    Vec3 f = myCamera->transform().Forward();
    // Flattening before normalizing keeps the walking speed the same when the view is tilted.
    f.y = 0.f;
    const Vec3 forward = engine::Normalized(f);
    const Vec3 right = glm::cross(engine::kUp, forward);
    const Vec3 motion = (walkSpeed * (v * forward + h * right) + Vec3(0.f, -kFallSpeed, 0.f)) * time().deltaTime;
    if (cc) cc->Move(motion);

    // Looking.
    const engine::Vec2 mouse = input.MousePosition();
    // At theta 0 the view faces +x and right is -z, so mouse travel to the right lowers theta.
    _theta -= (mouse.x - _mx) * rotSpeed;
    // Keeps theta within half a turn of zero: 3.2 becomes about -3.08.
    if (_theta > kPi) {
      _theta -= 2.f * kPi;
    } else if (_theta <= -kPi) {
      _theta += 2.f * kPi;
    }
    _phi = std::clamp(_phi + (mouse.y - _my) * rotSpeed, -1.f, 1.f);
    _mx = mouse.x;
    _my = mouse.y;
    const Vec3 look(std::cos(_phi) * std::cos(_theta), std::sin(_phi), std::cos(_phi) * std::sin(_theta));
    myCamera->transform().SetRotation(engine::LookRotation(look, engine::kUp));
  }
  if (input.GetKeyDown(Key::Space)) Shoot();
}

bool FPControl::CastFromScreenCentre(engine::RaycastHit& hit) const {
  if (!myCamera) return false;
  const engine::Ray ray = myCamera->ScreenCentreRay();
  for (const engine::RaycastHit& h : engine::PhysicsWorld::Of(scene()).RaycastAll(ray.origin, ray.direction)) {
    if (cc && h.collider == cc) continue;
    hit = h;
    return true;
  }
  return false;
}

void FPControl::Shoot() {
  engine::RaycastHit hit;
  if (!CastFromScreenCentre(hit)) return;
  if (DungeonControl* dungeon = Utils::FindComponentInParents<DungeonControl>(hit.transform()))
    dungeon->AddCell(hit.point, 2.f);
}

void FPControl2::Start() {
  FPControl::Start();
  ChangeWeapon();
}

void FPControl2::Update() {
  // The base runs first, so Space and Shift pressed in the same frame fire the old weapon, then
  // switch.
  FPControl::Update();
  const engine::Input& input = scene().input;
  if (input.GetKeyDown(Key::LeftShift) || input.GetKeyDown(Key::RightShift)) ChangeWeapon();
}

void FPControl2::Shoot() {
  engine::RaycastHit hit;
  if (!CastFromScreenCentre(hit) || !_currentWeapon) return;
  if (DungeonControl2* dungeon = Utils::FindComponentInParents<DungeonControl2>(hit.transform()))
    _currentWeapon->Shoot(*dungeon, myCamera->transform().Position(), hit.point);
}

void FPControl2::ChangeWeapon() {
  if (weapons.empty()) return;
  if (_currentWeapon) _currentWeapon->OnRemove();
  // The index starts at -1, so the call from Start equips weapon 0; with two weapons it then goes
  // 1, 0, 1.
  _currentWeaponIdx = (_currentWeaponIdx + 1) % static_cast<int>(weapons.size());
  _currentWeapon = weapons[static_cast<size_t>(_currentWeaponIdx)];
  if (_currentWeapon) _currentWeapon->OnEquip();
}
