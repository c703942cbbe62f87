// The scalar power kernel: one point at a time. Plain C++ only, for every platform.
#include "metaball/core/metaball_power_kernel.h"

namespace metaball_detail {

namespace {

// Powers add to what the rows already hold, so successive balls accumulate; with y1 below y0
// nothing is touched.
void AddBallToLayerScalar(const PowerLayerJob& j) {
  for (int y = j.y0; y <= j.y1; ++y) {
    const float dy = j.coordY[y] - j.cy;
    const float dy2 = dy * dy;
    int x0, x1;
    if (!PowerRowSpan(j, dy2, x0, x1)) continue;
    float* p = j.rows[y];
    if (!j.colorRows[0]) {
      for (int x = x0; x <= x1; ++x) {
        const float dx = j.coordX[x] - j.cx;
        // The squares are summed as (dx * dx + dy2) + dz2, as in the four-wide kernel, because
        // regrouping could change the rounded bits. At squared distance 1 with radius 2 and
        // density 1, d is 0.5 and the point gains 0.25.
        p[x] += PowerAtSquaredDistance(dx * dx + dy2 + j.dz2, j.radius, j.density);
      }
      continue;
    }
    float* r = j.colorRows[0][y];
    float* g = j.colorRows[1][y];
    float* b = j.colorRows[2][y];
    float* w = j.colorRows[3] ? j.colorRows[3][y] : nullptr;
    for (int x = x0; x <= x1; ++x) {
      const float dx = j.coordX[x] - j.cx;
      const float power = PowerAtSquaredDistance(dx * dx + dy2 + j.dz2, j.radius, j.density);
      // Negative density gives negative power, which still lowers the field here.
      p[x] += power;
      // Colours take only positive power.
      if (power > 0.f) {
        r[x] += j.color[0] * power;
        g[x] += j.color[1] * power;
        b[x] += j.color[2] * power;
        if (w) w[x] += power;
      }
    }
  }
}

}  // namespace

// Width 1 makes EightWidePassesActive return false when this kernel is chosen.
extern const PowerKernel kScalarPowerKernel{"scalar", 1, AddBallToLayerScalar};

}  // namespace metaball_detail
