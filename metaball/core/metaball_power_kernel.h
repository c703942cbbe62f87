#pragma once
// The power kernels: one ball's power (and weighted colour) added to the rows of one z-layer of the
// field. Four widths share this interface (scalar, four-, eight- and sixteen-wide), each in its own
// file and compiled with its own flags; every operation is the correctly rounded IEEE one in all of
// them, so they give the same bits. The build picks one on first use.
//
// This header is included by the wider files, compiled for AVX2 or AVX-512: it must hold only
// plain records and functions with internal linkage, so that no AVX2 copy of an inline function can
// be chosen by the linker for the code of the other files.

#include <cstddef>

namespace metaball_detail {

// One ball over one layer. Rows y0..y1 of the layer are zeroed before the call (rows the ball cannot
// reach are skipped inside). Rows and both coordinate lists are padded past the grid by at least
// eight entries, so a group of points (or rows) may run over the last one; the lanes past the span
// add +0.
struct PowerLayerJob {
  const float* coordX = nullptr;  // grid x coordinates, padded
  const float* coordY = nullptr;  // grid y coordinates, padded
  float* const* rows = nullptr;   // power rows of the layer, by y
  // Weighted colour rows of the layer by channel (red, green, blue x power, and power), or null.
  // The weight rows (channel 3) may be null alone: the build then takes the power field for it.
  float* const* colorRows[4] = {nullptr, nullptr, nullptr, nullptr};
  // Bone rows of the layer (weights 0 and 1, then balls 0 and 1, as float bits), or null; only the
  // sixteen-wide kernel takes them. Where this ball's positive power beats either weight it
  // replaces the weaker one (weight 1 on a tie) and its ball index goes beside it. The weight rows
  // start at +0; a ball entry is written only with its weight, so it holds a ball of this layer
  // wherever the weight beside it is above zero.
  float* const* boneRows[4] = {nullptr, nullptr, nullptr, nullptr};
  int ball = 0;  // the ball's index, for the bone rows
  // When not 0, row y of every table above lies rowStep floats past row y - 1, for rows y0..y1: a
  // kernel may then step from row to row instead of reading the tables.
  std::ptrdiff_t rowStep = 0;
  float cx = 0.f, cy = 0.f;  // ball centre in x and y
  float dz2 = 0.f;           // squared z offset of the layer from the centre
  float radius = 0.f, density = 0.f;
  float color[3] = {0.f, 0.f, 0.f};
  int y0 = 0, y1 = -1;  // rows to visit
  int x0 = 0, x1 = -1;  // the ball's x window
  // With `clip`, each row visits only the points within the reach (squared distance `reach2`, a
  // margin above the radius that the power's rounding cannot cross) plus a small margin each side.
  bool clip = false;
  float reach2 = 0.f;
  float originX = 0.f, invCell = 0.f;
  int nx = 0;
  // PowerIsPlain of the ball, worked out once per ball by the caller. False is always safe: the kernel
  // then masks the colour channels, which gives the same sums at a little more cost.
  bool plain = false;
};

// Power of a ball at squared distance q from its centre: (1 - d)^2 x density with d = sqrt(q) / radius,
// 0 where d > 1; also 0 for radius 0 (d is then not a number or infinite).
static inline float PowerAtSquaredDistance(float q, float radius, float density) {
  const float d = __builtin_sqrtf(q) / radius;
  if (d > 1.f) return 0.f;
  const float s = (1.f - d) * (1.f - d);
  return s > 0.f ? s * density : 0.f;
}

// True when the ball's power is +0, -0 or positive and its colour finite (a finite radius above
// zero, a finite density >= 0): a colour channel may then take c x power without a mask.
static inline bool PowerIsPlain(float radius, float density, float red, float green, float blue) {
  return radius > 0.f && __builtin_isfinite(radius) && density >= 0.f && __builtin_isfinite(density) &&
         __builtin_isfinite(red) && __builtin_isfinite(green) && __builtin_isfinite(blue);
}

// Cells added on each side of a ball's reach (half-width `half` around centre c, on an axis whose
// grid starts at `origin`) when it is turned into grid indices: a quarter cell, plus more than
// the rounding of the index arithmetic and of the grid coordinates themselves can move a point.
static inline float ReachMarginCells(float c, float origin, float half, float invCell) {
  const float size = (c < 0.f ? -c : c) + (origin < 0.f ? -origin : origin) + half;
  return 0.25f + size * invCell * 2e-6f;
}

// The x span row y of the job visits, from the row's squared y offset; false when it visits none.
static inline bool PowerRowSpan(const PowerLayerJob& j, float dy2, int& x0, int& x1) {
  x0 = j.x0;
  x1 = j.x1;
  if (j.clip) {
    const float rest = j.reach2 - dy2 - j.dz2;
    if (!(rest >= 0.f)) return false;
    const float half = __builtin_sqrtf(rest);
    const float top = static_cast<float>(j.nx);
    const float margin = ReachMarginCells(j.cx, j.originX, half, j.invCell);
    float from = (j.cx - half - j.originX) * j.invCell - margin;
    float to = (j.cx + half - j.originX) * j.invCell + margin;
    from = from < -1.f ? -1.f : (from > top ? top : from);
    to = to < -1.f ? -1.f : (to > top ? top : to);
    const int a = static_cast<int>(from), b = static_cast<int>(to);
    if (a > x0) x0 = a;
    if (b < x1) x1 = b;
  }
  return x0 <= x1;
}

struct PowerKernel {
  const char* name;
  int width;  // points per group
  void (*addBallToLayer)(const PowerLayerJob& job);
};

// The kernels built into this program; the wider ones are null where the compiler or processor
// family cannot have them. They are constant data, so that naming them runs no code of a file
// compiled for a wider instruction set.
extern const PowerKernel kScalarPowerKernel;
extern const PowerKernel* const kFourWidePowerKernel;
extern const PowerKernel* const kEightWidePowerKernel;
extern const PowerKernel* const kSixteenWidePowerKernel;

// The kernel the build uses: the widest one the processor and its system run, chosen on the first
// call. In the environment, JELLYRUN_NO_AVX512 keeps the sixteen-wide one out and JELLYRUN_NO_AVX2
// both wide ones, so the tests can check every width on a processor that has them all.
const PowerKernel& ActivePowerKernel();

// True when the active kernel is eight wide or wider: the build's other eight-wide passes (compiled
// for AVX2) then run too, since the processor has AVX2.
bool EightWidePassesActive();

}  // namespace metaball_detail
