/*
 * Simulates a social client: Init stores both callbacks, and Update completes on a later frame
 * than the one it first saw, such as seen at 10, done at 11.
 */
#include "engine/services/social.h"

namespace engine {

void LocalSocialClient::Init(std::function<void()> onInitComplete, std::function<void(bool)> onVisibility) {
  ++initCalls_;
  pendingCompletion_ = std::move(onInitComplete);
  pendingSince_ = -1;
  onVisibility_ = std::move(onVisibility);
}

void LocalSocialClient::Update(long frameCount) {
  if (!pendingCompletion_) return;
  if (pendingSince_ < 0) {
    pendingSince_ = frameCount;
    return;
  }
  if (frameCount <= pendingSince_) return;
  // Emptied before the call, so a callback that calls Init again keeps its new completion.
  auto done = std::move(pendingCompletion_);
  pendingCompletion_ = nullptr;
  initialized_ = !failInitialization;
  done();
}

void LocalSocialClient::SetGameShown(bool shown) {
  if (onVisibility_) onVisibility_(shown);
}

}  // namespace engine
