#pragma once
// The process-wide outside clients. Local implementations by default; a phone build or a
// test installs its own.
#include <memory>

#include "engine/core/scene.h"
#include "engine/services/analytics.h"
#include "engine/platform/haptics.h"
#include "engine/services/social.h"

namespace engine {

class Services {
 public:
  static Services& Get();

  AnalyticsClient& Analytics();
  SocialClient& Social();
  Haptics& Haptic();

  void SetAnalytics(std::unique_ptr<AnalyticsClient> client) { analytics_ = std::move(client); }
  void SetSocial(std::unique_ptr<SocialClient> client) { social_ = std::move(client); }
  void SetHaptics(std::unique_ptr<Haptics> haptics) { haptics_ = std::move(haptics); }
  // Back to fresh local implementations (a new process, as far as the clients can tell).
  void Reset();

 private:
  std::unique_ptr<AnalyticsClient> analytics_;
  std::unique_ptr<SocialClient> social_;
  std::unique_ptr<Haptics> haptics_;
};

// Lets the clients run their callbacks on the frame loop; one per scene (see EnsureServicesSystem).
class ServicesSystem : public SceneSystem {
 public:
  void OnInput(Scene& scene) override;
};

// Adds a ServicesSystem to the scene unless it has one.
void EnsureServicesSystem(Scene& scene);

// The window's focus drives the local social client's visibility callback, so the game pauses
// while the window is in the background and resumes when it comes back.
void OnWindowFocusChanged(bool focused);

}  // namespace engine
