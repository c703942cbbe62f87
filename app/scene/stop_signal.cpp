#include "app/scene/stop_signal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t received = 0;
volatile std::sig_atomic_t count = 0;

// The first signal asks for the stop; a repeat while the run finishes is ignored, since
// `timeout` and process-group kills send the same signal twice at once. One more after that
// is a person insisting: the signal's default action ends the process.
extern "C" void OnStopSignal(int signal) {
  if (received == 0) received = signal;
  count = count + 1;
  if (count >= kSignalsToForceStop) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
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
