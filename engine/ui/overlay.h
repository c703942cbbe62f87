#pragma once
// Immediate-mode text overlay: labels placed for the current frame only. Anything may
// add a label during a frame; the UI pass draws them after the scene and clears the list.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/geometry/mesh.h"

namespace engine {

struct OverlayLabel {
  Vec2 position{0.f};  // pixels from the top-left corner of the window
  std::string text;
  Color color{1.f, 1.f, 1.f, 1.f};
};

class Overlay {
 public:
  static Overlay& Instance() {
    static Overlay overlay;
    return overlay;
  }
  void Label(const Vec2& position, const std::string& text, const Color& color = {}) {
    labels_.push_back({position, text, color});
  }
  const std::vector<OverlayLabel>& Labels() const { return labels_; }
  // Called by the UI pass once the frame's labels are drawn.
  void Clear() { labels_.clear(); }

 private:
  std::vector<OverlayLabel> labels_;
};

}  // namespace engine
