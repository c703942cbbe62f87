#pragma once
// Haptics in a browser: short vibration patterns through navigator.vibrate, where the
// browser has it (phones mostly); nothing otherwise. Each pattern is also logged, as the
// local implementation does.
#include "engine/platform/haptics.h"

namespace engine {

// Milliseconds on, off, on, ... for a pattern.
const int* VibrationPattern(HapticPattern pattern, int& count);

class WebHaptics : public Haptics {
 public:
  void Play(HapticPattern pattern) override;
};

}  // namespace engine
