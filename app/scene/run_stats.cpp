/*
 * Gathers memory and progress figures into one JSON line and hands it to `emit` at wall-clock
 * intervals. Update keeps the schedule and starts the clock that Line reads, so wallSeconds counts
 * from the first Update.
 */
#include "app/scene/run_stats.h"

#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/core/scene.h"
#include "engine/geometry/mesh.h"
#include "engine/render/renderer.h"

long RunStats::ResidentKiB() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  if (read != 2) return 0;
  // The second field of statm counts pages: 1000 pages of 4096 bytes give 4000 KiB.
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string RunStats::Line() const {
  engine::Scene& s = scene();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  nlohmann::ordered_json line = {{"wallSeconds", static_cast<long>(wall)},
                                 {"gameSeconds", static_cast<long>(s.time.time)},
                                 {"levels", levelsEnded ? levelsEnded() : 0},
                                 {"rssKiB", ResidentKiB()},
                                 {"liveMeshes", engine::Mesh::LiveCount()}};
  // The key is written as null without a renderer, so the lines have the same keys either way.
  if (const auto* renderer = s.GetSystem<engine::Renderer>())
    line["gpuBuffers"] = renderer->LiveBufferCount();
  else
    line["gpuBuffers"] = nullptr;
  return line.dump();
}

void RunStats::Update() {
  const auto now = std::chrono::steady_clock::now();
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  const double wall = std::chrono::duration<double>(now - start_).count();
  if (wall + 1e-9 < nextAt_) return;
  // Steps from the due time and not from now, so late frames add no drift. After a stall from
  // before 60 to 200 seconds, the next three frames each emit a line, for 60, 120 and 180.
  nextAt_ += everySeconds > 0.0 ? everySeconds : 60.0;
  if (emit) emit(Line());
}
