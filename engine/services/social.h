#pragma once
// The social-network client: initialised once per process, reports the application's
// activation, and hides and shows the game while it covers the screen.
#include <functional>

namespace engine {

class SocialClient {
 public:
  virtual ~SocialClient() = default;
  virtual bool IsInitialized() const = 0;
  // Calls `onInitComplete` once when done; `onVisibility(false)` when the client takes over
  // the screen and `onVisibility(true)` when the game is visible again.
  virtual void Init(std::function<void()> onInitComplete, std::function<void(bool)> onVisibility) = 0;
  virtual void ActivateApp() = 0;
  // Called once per frame by the engine (ServicesSystem), so a client can deliver its callbacks
  // on the main thread.
  virtual void Update(long /*frameCount*/) {}
};

// Initialises locally: the completion callback runs at the frame after Init. The visibility
// callback is driven by SetGameShown (tests, window focus).
class LocalSocialClient : public SocialClient {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onInitComplete, std::function<void(bool)> onVisibility) override;
  void ActivateApp() override { ++activations_; }
  void Update(long frameCount) override;

  void SetGameShown(bool shown);

  // When set before Init, the initialisation completes without success.
  bool failInitialization = false;
  int Activations() const { return activations_; }
  int InitCalls() const { return initCalls_; }

 private:
  bool initialized_ = false;
  std::function<void()> pendingCompletion_;
  long pendingSince_ = -1;  // frame at which the pending completion was first seen
  std::function<void(bool)> onVisibility_;
  int activations_ = 0;
  int initCalls_ = 0;
};

}  // namespace engine
