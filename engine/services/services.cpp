/*
 * Hands out the process's clients, building a local one whenever a getter finds its slot empty.
 * The social client gets its frame count through ServicesSystem, and focus changes reach it only
 * when it is the local one.
 */
#include "engine/services/services.h"

namespace engine {

Services& Services::Get() {
  static Services services;
  return services;
}

AnalyticsClient& Services::Analytics() {
  if (!analytics_) analytics_ = std::make_unique<LocalAnalytics>();
  return *analytics_;
}

SocialClient& Services::Social() {
  if (!social_) social_ = std::make_unique<LocalSocialClient>();
  return *social_;
}

Haptics& Services::Haptic() {
  if (!haptics_) haptics_ = std::make_unique<LocalHaptics>();
  return *haptics_;
}

// Destroys the clients, so references taken from the getters earlier must not be used afterwards.
void Services::Reset() {
  analytics_.reset();
  social_.reset();
  haptics_.reset();
}

void ServicesSystem::OnInput(Scene& scene) { Services::Get().Social().Update(scene.time.frameCount); }

void EnsureServicesSystem(Scene& scene) {
  if (!scene.GetSystem<ServicesSystem>()) scene.AddSystem(std::make_unique<ServicesSystem>());
}

void OnWindowFocusChanged(bool focused) {
  if (auto* local = dynamic_cast<LocalSocialClient*>(&Services::Get().Social())) local->SetGameShown(focused);
}

}  // namespace engine
