#pragma once
// Dynamic resolution: lowers the share of the render resolution the 3D scene is
// drawn at (Screen::renderScale) while frames take longer than the screen's
// frame budget, and raises it again once they have been quick for a while,
// within [minScale, maxScale]. The UI is not touched: it is always drawn at the
// full window size.
#include "engine/core/screen.h"

namespace engine {

class RenderScaler {
 public:
  float minScale = 0.5f;
  float maxScale = 1.f;
  float stepDown = 0.1f;
  float stepUp = 0.05f;
  // Frames between two changes: a change shows in the frame times only after a
  // few frames.
  int settleFrames = 30;
  // Quick frames in a row before the scale goes up again (longer: going up is
  // the risk).
  int quickFramesToRaise = 180;

  // One frame that took `seconds` (from the start of the last frame to the
  // start of this one).
  void OnFrame(float seconds, Screen& screen);

 private:
  float average_ = -1.f;  // smoothed frame time
  int sinceChange_ = 0;
  int quick_ = 0;
};

}  // namespace engine
