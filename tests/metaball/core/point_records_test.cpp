// Colour sums and bone records of a row's points: every width gives the same bits, and all equal
// the sums taken ball by ball in order.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "metaball/core/metaball_point_records.h"
#include "metaball/core/metaball_power_kernel.h"

namespace {

using engine::Vec4;
using metaball_detail::PointBoneWeight;
using metaball_detail::RecordBall;
using metaball_detail::RecordRow;

// One at a time, four, and eight where the processor runs the eight-wide kernels.
const std::vector<int>& Widths() {
  static const std::vector<int> widths = [] {
    std::vector<int> w{1, 4};
    if (metaball_detail::EightWidePassesActive()) w.push_back(8);
    return w;
  }();
  return widths;
}

struct Records {
  std::vector<Vec4> colors;
  std::vector<PointBoneWeight> bones;
};

TEST(PointRecords, EveryWidthGivesTheSumsOfTheBallsInOrder) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const float cell = 0.02f + 0.2f * unit(rng);
    // Rows of a few points up to many groups of eight, points picked in x order.
    const int nx = 1 + static_cast<int>(rng() % 160);
    std::vector<int> xs;
    std::vector<float> px;
    for (int x = 0; x < nx; ++x) {
      if (rng() % 3 == 0) continue;
      xs.push_back(x);
      px.push_back(static_cast<float>(x) * cell - 0.5f * nx * cell);
    }
    if (xs.empty()) continue;
    const int points = static_cast<int>(xs.size());
    // The lists have room for whole groups of eight.
    xs.resize((xs.size() + 7) & ~size_t{7});
    px.resize(xs.size());
    // Every fourth row has more balls than the wide kernels take in one run.
    std::vector<RecordBall> balls(1 + rng() % (round % 4 == 0 ? 90 : 12));
    for (RecordBall& b : balls) {
      b.cx = (unit(rng) - 0.5f) * nx * cell;
      b.cy = unit(rng) - 0.5f;
      b.cz = unit(rng) - 0.5f;
      // Some carve, some have no radius, some have a radius the reach cannot be used for.
      b.radius = rng() % 8 == 0 ? 0.f : 0.1f + unit(rng) * 0.4f * nx * cell;
      b.density = rng() % 4 == 0 ? -unit(rng) : 0.2f + unit(rng);
      for (float& c : b.color) c = unit(rng);
      b.x0 = static_cast<int>(rng() % nx);
      b.x1 = b.x0 + static_cast<int>(rng() % (nx - b.x0));
      b.reach2 = rng() % 5 == 0 || b.radius == 0.f ? std::numeric_limits<float>::infinity()
                                                   : b.radius * b.radius * (1.f + 1e-3f);
    }
    std::vector<int32_t> order;
    for (size_t k = 0; k < balls.size(); ++k) {
      if (rng() % 4 != 0) order.push_back(static_cast<int32_t>(k));
    }
    std::vector<Records> results(Widths().size());
    for (size_t wide = 0; wide < Widths().size(); ++wide) {
      RecordRow row;
      row.xs = xs.data();
      row.px = px.data();
      row.n = points;
      row.py = 0.1f;
      row.pz = -0.2f;
      // Indexed by grid x: the points left out keep what they held.
      results[wide].colors.assign(nx, Vec4(-1.f));
      PointBoneWeight untouched;
      untouched.weight[0] = untouched.weight[1] = -1.f;
      results[wide].bones.assign(nx, untouched);
      metaball_detail::FindRowRecords(balls.data(), order.data(), static_cast<int>(order.size()), row,
                                      results[wide].colors.data(), results[wide].bones.data(), Widths()[wide]);
    }
    for (size_t wide = 1; wide < results.size(); ++wide) {
      SCOPED_TRACE("width " + std::to_string(Widths()[wide]));
      ASSERT_EQ(std::memcmp(results[0].colors.data(), results[wide].colors.data(), nx * sizeof(Vec4)), 0);
      ASSERT_EQ(std::memcmp(results[0].bones.data(), results[wide].bones.data(), nx * sizeof(PointBoneWeight)), 0);
    }
    // Ball by ball, in order, at each point of its window.
    for (int i = 0; i < points; ++i) {
      Vec4 sum(0.f);
      PointBoneWeight bone;
      for (int32_t k : order) {
        const RecordBall& b = balls[k];
        if (xs[i] < b.x0 || xs[i] > b.x1) continue;
        const float dx = px[i] - b.cx, dy = 0.1f - b.cy, dz = -0.2f - b.cz;
        const float p = metaball_detail::PowerAtSquaredDistance(dx * dx + dy * dy + dz * dz, b.radius, b.density);
        if (!(p > 0.f)) continue;
        sum += Vec4(b.color[0] * p, b.color[1] * p, b.color[2] * p, p);
        metaball_detail::AddBoneWeight(bone, p, k);
      }
      ASSERT_EQ(std::memcmp(&results[0].colors[xs[i]], &sum, sizeof(Vec4)), 0) << "point " << i;
      ASSERT_EQ(std::memcmp(&results[0].bones[xs[i]], &bone, sizeof(PointBoneWeight)), 0) << "point " << i;
    }
    // The points not asked for are left as they were.
    for (int x = 0, i = 0; x < nx; ++x) {
      if (i < points && xs[i] == x) {
        ++i;
        continue;
      }
      ASSERT_EQ(results[0].colors[x].x, -1.f) << "x " << x;
      ASSERT_EQ(results[0].bones[x].weight[1], -1.f) << "x " << x;
    }
  }
}

}  // namespace
