// The game's program: parses the command line and runs the scene.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "engine/core/headless.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"

int main(int argc, char** argv) {
  CLI::App cli{"Jelly Run"};
  bool headless = false;
  int frames = 120;
  long long seed = -1;
  cli.add_flag("--headless", headless, "run without a window");
  cli.add_option("--frames", frames, "frames to step in a headless run")->check(CLI::NonNegativeNumber);
  cli.add_option("--seed", seed, "seed of the random source (default: unseeded)");
  CLI11_PARSE(cli, argc, argv);

  if (seed >= 0) engine::Random::Seed(static_cast<uint64_t>(seed));
  if (!headless) {
    std::fprintf(stderr, "jellyrun: this build has no window yet; run with --headless\n");
    return 2;
  }
  engine::Scene scene;
  engine::HeadlessRunner runner(scene);
  runner.Frames(frames);
  std::printf("stepped %d frames, game time %.3f s\n", frames, scene.time.time);
  return 0;
}
