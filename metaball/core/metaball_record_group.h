#pragma once
// What the row pass of the point records hands its wide group kernels: the balls of a row, a group
// of the row's points and the sums of those points, one array per quantity.
//
// Included by the AVX2 file: plain records only, nothing inline with external linkage.
#include <cstdint>

namespace metaball_detail {

// A ball as the records read it: centre, radius, density, colour and its grid x window.
struct RecordBall {
  float cx = 0.f, cy = 0.f, cz = 0.f;
  float radius = 0.f, density = 0.f;
  float color[3] = {0.f, 0.f, 0.f};
  int x0 = 0, x1 = -1;
  // Beyond this squared distance the ball adds exactly nothing (infinite where that is not known).
  float reach2 = 0.f;
};

// Up to eight points of one row at height py and depth pz: grid indices xs (ascending) at
// coordinates px, lanes past `n` padded with an index no window holds; and the balls
// balls[order[k]], k < count, that may reach the row, in ball order.
struct RecordGroup {
  const RecordBall* balls = nullptr;
  const int32_t* order = nullptr;
  int count = 0;
  float py = 0.f, pz = 0.f;
  const int* xs = nullptr;
  const float* px = nullptr;
  int n = 0;
};

// Sums of the points of one group: colour (red, green, blue x power, then power) and the two
// strongest balls.
struct RecordSums {
  alignas(32) float red[8], green[8], blue[8], weight[8];
  alignas(32) float w0[8], w1[8];
  alignas(32) int32_t b0[8], b1[8];
};

// Writes into `s` the sums of the shares of the group's balls, in order, at its points. Colour sums
// with `withColor`, bone slots with `withBones`.
using RecordGroupKernel = void (*)(const RecordGroup& g, bool withColor, bool withBones, RecordSums& s);

// The eight-wide group kernel, or null where the compiler cannot build it (use it only on
// processors with AVX2).
extern const RecordGroupKernel kEightWideRecordGroup;

}  // namespace metaball_detail
