#include "app/scene/stop_signal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int signal) { received = signal; }

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // the default action again for a second signal
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignalReceived() { return received; }

int ExitCodeForSignal(int signal) { return 128 + signal; }

void StopOnSignal::Update() {
  if (stopped_ || received == 0) return;
  stopped_ = true;
  if (stop) stop();
}
