/*
 * Starts analytics, then the social client, and stops or resumes game time as that client covers
 * or shows the game.
 */
#include "game/sdk.h"

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/services/services.h"

engine::Ref<SDK> SDK::latest_;

void SDK::Awake() {
  // Set before Init, so a callback that arrives during that call already finds this instance.
  latest_ = this;
  engine::EnsureServicesSystem(scene());
  engine::Services& services = engine::Services::Get();
  services.Analytics().Initialize();
  engine::SocialClient& social = services.Social();
  if (social.IsInitialized()) {
    social.ActivateApp();
    return;
  }
  social.Init(
      [] {
        // Looked up at call time, since the SDK that registered the callback may be gone by then.
        if (SDK* sdk = latest_.Get()) sdk->InitCallback();
      },
      &SDK::OnVisibility);
}

void SDK::InitCallback() {
  engine::SocialClient& social = engine::Services::Get().Social();
  if (social.IsInitialized())
    social.ActivateApp();
  else
    engine::LogDebug("Failed to Initialize the social-network client");
}

void SDK::OnVisibility(bool isGameShown) {
  if (SDK* sdk = latest_.Get()) sdk->scene().time.timeScale = isGameShown ? 1.f : 0.f;
}
