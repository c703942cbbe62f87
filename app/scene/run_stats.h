#pragma once
// Memory figures of a long run, one JSON line every `everySeconds` of wall time (and one at the
// first frame): resident memory, meshes alive, and the renderer's GL buffers when there is a
// renderer. scripts/soak reads these lines.
#include <chrono>
#include <functional>
#include <string>

#include "engine/core/component.h"

class RunStats : public engine::Component {
 public:
  double everySeconds = 60.0;
  // Receives each line (without a newline); the program prints it.
  std::function<void(const std::string&)> emit;
  // Number of levels ended so far, for the line.
  std::function<int()> levelsEnded;

  void Update() override;
  // The line for the current moment.
  std::string Line() const;
  // Resident memory of this process in KiB, from /proc/self/statm (0 where that is missing).
  static long ResidentKiB();

 private:
  std::chrono::steady_clock::time_point start_{};
  double nextAt_ = 0.0;
  bool started_ = false;
};
