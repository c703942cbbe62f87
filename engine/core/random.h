#pragma once
// The engine-wide random source. Unseeded by default (every run differs); seedable for tests.
#include <cstdint>

namespace engine {

class Random {
 public:
  // Integer from a inclusive to b exclusive; a when b <= a.
  static int Range(int a, int b);
  // Float from a to b, both inclusive.
  static float Range(float a, float b);
  // Float in [0, 1].
  static float Value();
  // 64 random bits; used to draw a seed for a stream that must be replayed later.
  static uint64_t Bits();
  static void Seed(uint64_t seed);
  // Seeds from the operating system's entropy.
  static void Reseed();
};

}  // namespace engine
