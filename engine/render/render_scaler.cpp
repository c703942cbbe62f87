#include "engine/render/render_scaler.h"

#include <algorithm>

namespace engine {

void RenderScaler::OnFrame(float seconds, Screen& screen) {
  if (!(seconds > 0.f) || seconds > 1.f) return;  // a stall (a hidden page, a debugger) says nothing
  const float budget = 1.f / static_cast<float>(std::max(screen.targetFrameRate, 1));
  average_ = average_ < 0.f ? seconds : average_ + (seconds - average_) * 0.1f;
  ++sinceChange_;
  // A frame within a tenth over its budget is on time (a display's intervals
  // wobble).
  quick_ = average_ <= budget * 1.1f ? quick_ + 1 : 0;
  float scale = std::clamp(screen.renderScale, minScale, maxScale);
  if (sinceChange_ >= settleFrames && average_ > budget * 1.25f && scale > minScale) {
    scale = std::max(minScale, scale - stepDown);
    sinceChange_ = 0;
    average_ = -1.f;  // judge the new scale by its own frames
  } else if (sinceChange_ >= settleFrames && quick_ >= quickFramesToRaise && scale < maxScale) {
    scale = std::min(maxScale, scale + stepUp);
    sinceChange_ = 0;
    quick_ = 0;
  }
  screen.renderScale = scale;
}

}  // namespace engine
