#pragma once
// A sculpting surface shaped by strokes: each sphere or box stroke adds power to the grid points
// inside it (or takes it away, with a negative power scale), full strength from `fadeRadius`
// inside its border on and falling linearly to 0 at the border. Strokes can be kept in a history
// and replayed, oldest first, to rebuild the surface.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "sculpt/implicit_surface.h"
#include "sculpt/sculpt_utils.h"

class IncrementalModeling : public ImplicitSurface {
 public:
  enum class Shape : int32_t { sphere = 0, box = 1 };

  // One stroke, in the brush's local space at the moment it was made.
  struct Brush {
    float fadeRadius = 0.1f;         // width of the soft edge, brush units
    float powerScale = 1.f;          // power added at full strength; negative carves
    engine::Mat4 invTransform{0.f};  // surface model space -> brush local space
    float sphereRadius = 0.5f;       // sphere strokes
    engine::Vec3 boxExtents{0.5f};   // box strokes: half-size
    Shape shape = Shape::sphere;

    Brush() = default;
    Brush(float fadeRadius_, float powerScale_, const engine::Mat4& invTransform_, float sphereRadius_,
          const engine::Vec3& boxExtents_, Shape shape_)
        : fadeRadius(fadeRadius_),
          powerScale(powerScale_),
          invTransform(invTransform_),
          sphereRadius(sphereRadius_),
          boxExtents(boxExtents_),
          shape(shape_) {}

    // Empty when the stroke defines a field at every point: a finite transform and finite
    // sizes, fade and power. Otherwise what is wrong (a brush scaled to nothing has no inverse,
    // so its transform is infinite or NaN).
    std::string Unusable() const;
    // Applies the stroke to the model's power field; an unknown shape, or a stroke that is
    // Unusable, draws nothing.
    void Draw(ImplicitSurface& model) const;
    void DrawSphere(ImplicitSurface& model) const;
    void DrawBox(ImplicitSurface& model) const;
  };

  bool bSaveBrushHistory = true;
  std::vector<Brush> _brushHistory;

  // A stroke at the brush object's current placement: drawn, kept when bSaveBrushHistory, then
  // the mesh is rebuilt. An Unusable stroke is refused with one error line and changes nothing.
  void AddSphere(const engine::Transform& brushTransform, float radius, float powerScale, float fadeRadius);
  void AddBox(const engine::Transform& brushTransform, const engine::Vec3& extents, float powerScale, float fadeRadius);
  // Builds the grid again (replaying every kept stroke once, in order), then the mesh.
  void Rebuild();
  // Forgets the kept strokes; the power field and the mesh stay until the next Rebuild.
  void ClearHistory() { _brushHistory.clear(); }
  // Replays the history, oldest first.
  void InitializePowerMap() override;

 private:
  void Stroke(const Brush& brush);
};

template <>
struct EnumNames<IncrementalModeling::Shape> {
  static constexpr const char* typeName = "Shape";
  static std::vector<std::pair<std::string, IncrementalModeling::Shape>> Members() {
    return {{"sphere", IncrementalModeling::Shape::sphere}, {"box", IncrementalModeling::Shape::box}};
  }
};
