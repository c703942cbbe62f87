#pragma once
// First-person walkers for the demonstration scenes. The keys' "Horizontal" and "Vertical" axes
// walk on the ground plane of the camera's view, the mouse turns the view (theta around the
// vertical, phi up and down, kept within one radian so the view never tips over), a steady fall of
// 3 units per second keeps the walker on the ground, and Space shoots along the screen centre.
//
// FPControl adds a metaball where it shoots at a DungeonControl's surface; FPControl2 fires the
// current weapon at a DungeonControl2's sculpting surface and changes weapon on either Shift key.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"

class Weapon;

class FPControl : public engine::Component {
 public:
  engine::Camera* myCamera = nullptr;
  engine::CharacterController* cc = nullptr;
  float walkSpeed = 3.f;

 protected:
  float _theta = 0.f;  // look angles, radians
  float _phi = 0.f;

 public:
  float rotSpeed = 1.f;  // radians per pixel of mouse travel

 protected:
  float _mx = 0.f;  // mouse position of the previous frame
  float _my = 0.f;

 public:
  void Start() override;
  void Update() override;
  // Casts along the screen centre; a hit on a DungeonControl's object (or below one) adds a ball there.
  virtual void Shoot();

  float Theta() const { return _theta; }
  float Phi() const { return _phi; }

 protected:
  // The nearest hit of the ray through the screen centre, leaving out the walker's own capsule.
  bool CastFromScreenCentre(engine::RaycastHit& hit) const;
};

class FPControl2 : public FPControl {
 private:
  int _currentWeaponIdx = -1;
  Weapon* _currentWeapon = nullptr;

 public:
  std::vector<Weapon*> weapons;

  void Start() override;
  void Update() override;
  void Shoot() override;
  // Removes the current weapon (if any) and equips the next one, cycling.
  void ChangeWeapon();

  int CurrentWeaponIndex() const { return _currentWeaponIdx; }
  Weapon* CurrentWeapon() const { return _currentWeapon; }
};
