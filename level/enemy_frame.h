#pragma once
// A shape gate: two pillars and a top bar laid out from Volume, Ratio, Thickness and Offset.
// The opening is Volume / Ratio wide and Volume * Ratio high, plus the clearance Offset at
// each side and above. A preview box shows the blob's current shape and whether it fits,
// and a passed gate plays a short effect in which a copy of the frame grows and recolours.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/task.h"
#include "engine/render/mesh_renderer.h"

class EnemyFrame : public engine::Component {
 public:
  engine::GameObject* enemyGo = nullptr;
  engine::Transform* enemyT = nullptr;
  engine::Animator* enemyAnim = nullptr;
  // All get the fog band; entries 3, 4 and 5 are the effect copy's parts and take its colour.
  std::vector<engine::MeshRenderer*> enemyMr;
  // Unit boxes centred on their pivots, children of the gate; local y = 0 is the road.
  engine::Transform* lCube = nullptr;
  engine::Transform* RCube = nullptr;
  engine::Transform* TCube = nullptr;
  float _volume = 1.f;
  float _ratio = 1.f;
  float _thickness = 0.4f;
  float _offset = 0.18f;
  // True while the gate still follows the blob; cleared when the blob enters it.
  bool isActive = true;
  engine::Transform* cubeT = nullptr;
  // Bool "isActive" shows the preview, float "isTry" is 0 when the shape fits, else 1.
  engine::Animator* cubeAnim = nullptr;
  engine::Transform* parentCube2 = nullptr;
  engine::Transform* lCube2 = nullptr;
  engine::Transform* RCube2 = nullptr;
  engine::Transform* TCube2 = nullptr;
  engine::Color color1{1.f, 1.f, 1.f, 1.f};
  engine::Color color2{1.f, 1.f, 1.f, 0.f};
  float timeEffectAnim = 0.6f;
  float scaleKof = 0.6f;

  // The setters store and lay out the frame only while the gate is active.
  float Volume() const { return _volume; }
  void SetVolume(float v);
  float Ratio() const { return _ratio; }
  void SetRatio(float r);
  float Thickness() const { return _thickness; }
  void SetThickness(float t);
  float Offset() const { return _offset; }
  void SetOffset(float o);

  // Stores thickness, volume and ratio and lays the frame out once (active gates only).
  void SetValues(float thickness, float volume, float ratio);
  // Shapes the preview box to the blob's volume and ratio and reports the fit on "isTry".
  void SetCubeValues(float volume, float ratio);
  // Starts the pass effect unless it is already running.
  void Effect();
  bool IsAnimEffect() const { return isAnimEffect; }

 private:
  void SetValues();
  engine::FrameTask EffectAnim();

  bool isAnimEffect = false;
};
