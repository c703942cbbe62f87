// One whole frame of the shipped scene without GL, the autopilot playing: input, physics steps,
// the player's run, contacts, the blob's surface rebuilt from its pieces, animators, the UI. Each
// repetition plays 600 frames (ten seconds of game) from where the last one stopped, so level
// starts, gates, pickups and level ends all come by; the counters give the median and the
// slowest frame of the repetition. BM_GameLevel plays one whole level from its first frame
// through the result panel and the transition into the next level's first second, and gives
// the 99th percentile and the worst frame: the hitches a player sees as stutter. With
// JELLYRUN_FRAME_LOG set to a file name, BM_GameLevel writes one line per frame there: the
// repetition, the frame, its time in ms, the level and whether it was being played, so the slow
// frames can be told apart by what happened in them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/scene/autopilot.h"
#include "app/scene/game_scene.h"
#include "app/tuning.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/app_runner.h"
#include "engine/platform/data_folder.h"
#include "game/game_logic.h"

namespace {

namespace fs = std::filesystem;

// The scene, the autopilot and the runner, kept for the whole process so repetitions go on
// playing the same game.
struct Game {
  engine::Scene scene;
  GameScene game;
  std::unique_ptr<engine::AppRunner> runner;

  Game() {
    const fs::path dir = fs::temp_directory_path() / "jellyrun_bench_game_frame";
    fs::remove_all(dir);
    engine::DataFolder::Set(dir.string());
    engine::Random::Seed(1);
    game = BuildGameScene(scene, Tuning{});
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>()->game = &game;
    engine::AppOptions options;
    options.headless = true;
    options.noRender = true;
    runner = std::make_unique<engine::AppRunner>(scene, options);
    runner->Open();
    // Past the start tap and the first frames, into the running level.
    for (int i = 0; i < 60; ++i) runner->Frame();
  }
};

// The median, 99th percentile and slowest of `frameMs` (sorted here) as counters.
void ReportFrames(benchmark::State& state, std::vector<double>& frameMs) {
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["median_ms"] = frameMs[frameMs.size() / 2];
  state.counters["p99_ms"] = frameMs[std::min(frameMs.size() - 1, frameMs.size() * 99 / 100)];
  state.counters["max_ms"] = frameMs.back();
}

void BM_GameFrame(benchmark::State& state) {
  static Game g;
  std::vector<double> frameMs;
  frameMs.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!g.runner->Frame()) {
      state.SkipWithError(("the game stopped: " + g.runner->Error()).c_str());
      break;
    }
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (frameMs.empty()) return;
  ReportFrames(state, frameMs);
  state.counters["game_s"] = g.scene.time.time;
}

// A game of its own, from its first frame: each repetition is one level and the step into the
// next (its generation at the transition, the first gate preview, the first pickups), until one
// second of the next level has run.
void BM_GameLevel(benchmark::State& state) {
  static Game g;
  std::vector<double> frameMs;
  const char* logPath = std::getenv("JELLYRUN_FRAME_LOG");
  std::ofstream log;
  if (logPath) log.open(logPath);
  int repetition = 0;
  for (auto _ : state) {
    const GameLogic& logic = *g.game.gameLogic;
    bool ended = false;  // the level has ended (a result panel), a new one is on its way
    int after = -1;      // frames of the next level so far
    for (int frame = 0; frame < 60 * 600 && after < 60; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      if (!g.runner->Frame()) {
        state.SkipWithError(("the game stopped: " + g.runner->Error()).c_str());
        return;
      }
      frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (log.is_open())
        log << repetition << ' ' << frame << ' ' << frameMs.back() << ' ' << logic.Level() << ' ' << logic.isGame
            << '\n';
      ended = ended || (!logic.isGame && frame > 0);
      if (after >= 0 || (ended && logic.isGame)) ++after;
    }
    ++repetition;
  }
  if (frameMs.empty()) return;
  state.counters["frames"] = static_cast<double>(frameMs.size());
  ReportFrames(state, frameMs);
}

}  // namespace

BENCHMARK(BM_GameFrame)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameLevel)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
