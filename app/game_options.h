#pragma once
// The options both game programs take (the desktop program and the browser page), under the
// same names, help and checks, and the start-up step they share.
#include <CLI/CLI.hpp>

struct GameOptions {
  long long seed = -1;  // below 0: unseeded, every level differs
  bool showFps = false;
};

// Declares --seed and --show-fps on `cli`, read into `options`.
void AddGameOptions(CLI::App& cli, GameOptions& options);

// Seeds the engine's random source when a seed was given.
void SeedFromOptions(const GameOptions& options);
