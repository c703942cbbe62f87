#pragma once
// Brushes: scene components that stroke the nearest IncrementalModeling above them (on their own
// object or an ancestor) with their shape at their current placement.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "sculpt/incremental_modeling.h"

class IMBrush : public engine::Component {
 public:
  engine::Ref<IncrementalModeling> im;  // looked up on first Draw when unset
  float fadeRadius = 0.2f;
  bool bSubtract = false;

  float PowerScale() const { return bSubtract ? -1.f : 1.f; }
  // Strokes the surface; logs an error and does nothing when no surface is found above the brush.
  void Draw();

 protected:
  virtual void DoDraw() = 0;
};

class IMBrushBox : public IMBrush {
 public:
  engine::Vec3 extents{1.f};  // half-size in the brush object's local units

 protected:
  void DoDraw() override;
};

class IMBrushSphere : public IMBrush {
 public:
  float radius = 1.f;  // in the brush object's local units

 protected:
  void DoDraw() override;
};
