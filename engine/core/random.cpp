/*
 * Draws every number from one process-wide 64-bit generator, created on first use, so a call to
 * any drawing method advances the sequence the others see.
 */
#include "engine/core/random.h"

#include <random>

namespace engine {
namespace {

std::mt19937_64& Source() {
  static std::mt19937_64 source{std::random_device{}()};
  return source;
}

}  // namespace

int Random::Range(int a, int b) {
  if (b <= a) return a;
  // The distribution includes both ends, hence b - 1: Range(0, 3) yields 0, 1 or 2.
  std::uniform_int_distribution<int> dist(a, b - 1);
  return dist(Source());
}

float Random::Value() {
  // 24 bits of randomness over [0, 2^24 - 1] / (2^24 - 1): both ends reachable.
  const uint64_t bits = Source()() >> 40;
  return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::Range(float a, float b) { return a + (b - a) * Value(); }

uint64_t Random::Bits() { return Source()(); }

void Random::Seed(uint64_t seed) { Source().seed(seed); }

void Random::Reseed() { Source().seed(std::random_device{}()); }

}  // namespace engine
