#pragma once
// What the row pass of the point records hands its wide group kernels: the balls of a row and the
// sums of a chunk of points, one array per quantity.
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

// A ball that may reach some points of a row, with its squared offsets from the row.
struct RowBall {
  const RecordBall* ball = nullptr;
  int32_t bone = 0;
  float dy2 = 0.f, dz2 = 0.f;
};

// Points worked together in one chunk; a multiple of eight.
constexpr int kRecordChunk = 64;

// Running sums of the points of one chunk.
struct RecordSums {
  alignas(32) float red[kRecordChunk], green[kRecordChunk], blue[kRecordChunk], weight[kRecordChunk];
  alignas(32) float w0[kRecordChunk], w1[kRecordChunk];
  alignas(32) int32_t b0[kRecordChunk], b1[kRecordChunk];
};

// The shares of the `count` balls of `live`, in order, at the points i to i + width - 1 of a chunk
// (grid indices xs, coordinates px; padded lanes lie outside every window), written as the sums of
// those points. Colour sums with `withColor`, bone slots with `withBones`.
using RecordGroupKernel = void (*)(const RowBall* live, int count, const int* xs, const float* px, int i,
                                   bool withColor, bool withBones, RecordSums& s);

// The eight-wide group kernel, or null where the compiler cannot build it (use it only on
// processors with AVX2).
extern const RecordGroupKernel kEightWideRecordGroup;

}  // namespace metaball_detail
