#pragma once
// SIGINT and SIGTERM end the game's run at the end of the current frame instead of killing it,
// so that what a run writes at its end (the level report) is still written.
#include <functional>

#include "engine/core/component.h"

// Signals (SIGINT and SIGTERM together) before the process ends at once: the first stops the
// run at the end of its frame, the second is ignored so the report is still written.
constexpr int kSignalsToForceStop = 3;

// Installs the handlers.
void InstallStopSignals();
// The signal that asked for the stop, or 0.
int StopSignalReceived();
// 128 + the signal number, the shell's convention for a run ended by a signal (130, 143).
int ExitCodeForSignal(int signal);

// Checks at every frame whether a stop signal came and then calls `stop` once.
class StopOnSignal : public engine::Component {
 public:
  std::function<void()> stop;
  void Update() override;

 private:
  bool stopped_ = false;
};
