#include "engine/platform/web/web_haptics.h"

#include <emscripten/emscripten.h>

#include <iterator>

#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kLight[] = {12};
constexpr int kSuccess[] = {25, 60, 25, 60, 40};
constexpr int kFailure[] = {90, 50, 140};

// Browsers without vibration (desktops, some phones) have no navigator.vibrate; one that
// refuses (no user gesture yet) returns false, which is no failure of the game's.
// clang-format off
EM_JS(void, VibrateInPage, (const int* pattern, int count), {
  if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return;
  var ms = [];
  for (var i = 0; i < count; ++i) ms.push(HEAP32[(pattern >> 2) + i]);
  try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on

}  // namespace

const int* VibrationPattern(HapticPattern pattern, int& count) {
  switch (pattern) {
    case HapticPattern::Light: count = static_cast<int>(std::size(kLight)); return kLight;
    case HapticPattern::Success: count = static_cast<int>(std::size(kSuccess)); return kSuccess;
    case HapticPattern::Failure: count = static_cast<int>(std::size(kFailure)); return kFailure;
  }
  count = 0;
  return nullptr;
}

void WebHaptics::Play(HapticPattern pattern) {
  LogDebug("haptics: {}", HapticPatternName(pattern));
  int count = 0;
  const int* ms = VibrationPattern(pattern, count);
  if (ms && count > 0) VibrateInPage(ms, count);
}

}  // namespace engine
