/*
 * Gives each haptic pattern a fixed name and logs it.
 */
#include "engine/platform/haptics.h"

#include "engine/core/log.h"

namespace engine {

const char* HapticPatternName(HapticPattern pattern) {
  switch (pattern) {
    case HapticPattern::Light: return "light";
    case HapticPattern::Success: return "success";
    case HapticPattern::Failure: return "failure";
  }
  // Reached only by a value outside the enum; having no default lets compilers warn about an
  // unhandled pattern.
  return "unknown";
}

void LocalHaptics::Play(HapticPattern pattern) { LogDebug("haptics: {}", HapticPatternName(pattern)); }

}  // namespace engine
