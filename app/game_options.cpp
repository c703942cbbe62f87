/*
 * Declares the shared command-line options and, once they are parsed, seeds the random source from
 * them.
 */
#include "app/game_options.h"

#include <cstdint>
#include <limits>

#include "engine/core/cli_checks.h"
#include "engine/core/random.h"

void AddGameOptions(CLI::App& cli, GameOptions& options) {
  // The range check rejects negative input, so the default of -1 can only mean that no seed was
  // given; 0 is a valid seed.
  cli.add_option("--seed", options.seed, "seed of the random source (default: unseeded, every level differs)")
      ->check(engine::cli::WholeRange(0, std::numeric_limits<long long>::max()));
  cli.add_flag("--show-fps", options.showFps, "show the frame rate in a corner of the screen");
}

void SeedFromOptions(const GameOptions& options) {
  if (options.seed >= 0) engine::Random::Seed(static_cast<uint64_t>(options.seed));
}
