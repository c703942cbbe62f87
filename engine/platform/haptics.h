#pragma once
// Haptic feedback patterns. The local implementation logs them; a phone backend vibrates.
namespace engine {

enum class HapticPattern { Light, Success, Failure };

const char* HapticPatternName(HapticPattern pattern);

class Haptics {
 public:
  virtual ~Haptics() = default;
  virtual void Play(HapticPattern pattern) = 0;
};

// Writes "haptics: <pattern>" to the debug log.
class LocalHaptics : public Haptics {
 public:
  void Play(HapticPattern pattern) override;
};

}  // namespace engine
