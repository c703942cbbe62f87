#pragma once
// The shape gate template and the mode-switch marker template.
#include "app/tuning.h"
#include "engine/anim/animator.h"
#include "level/enemy_frame.h"

namespace content {

// Shows the gate's preview box as its animator asks: drawn while the bool "isActive" is
// set, green while the float "isTry" says the blob fits (0), red otherwise.
class PreviewBoxView : public engine::Component {
 public:
  engine::Animator* animator = nullptr;
  engine::MeshRenderer* renderer = nullptr;
  engine::Color fitColor{0.35f, 0.95f, 0.55f, 1.f};
  engine::Color missColor{0.85f, 0.16f, 0.24f, 1.f};
  // A dark cross over the front of a box that does not fit, so the answer does not hang on
  // telling red from green: shown only for a miss, always the same size on screen.
  engine::Transform* missMark = nullptr;
  void LateUpdate() override;
};

engine::Template<EnemyFrame> MakeGateTemplate(const Tuning& tuning);
engine::Template<engine::GameObject> MakeMarkerTemplate();

}  // namespace content
