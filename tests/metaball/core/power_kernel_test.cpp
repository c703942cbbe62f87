// The power kernels of every width give the same bits, on the same rows, with and without colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "metaball/core/metaball_power_kernel.h"

namespace {

using metaball_detail::PowerKernel;
using metaball_detail::PowerLayerJob;

std::vector<const PowerKernel*> Kernels() {
  std::vector<const PowerKernel*> k{&metaball_detail::kScalarPowerKernel};
  if (metaball_detail::kFourWidePowerKernel) k.push_back(metaball_detail::kFourWidePowerKernel);
  // The wider ones only where the processor runs them (and the environment lets the build use them).
  const int active = metaball_detail::ActivePowerKernel().width;
  if (metaball_detail::kEightWidePowerKernel && active >= 8) k.push_back(metaball_detail::kEightWidePowerKernel);
  if (metaball_detail::kSixteenWidePowerKernel && active >= 16) k.push_back(metaball_detail::kSixteenWidePowerKernel);
  return k;
}

// One layer of ny rows of nx points (padded), several balls added in order.
struct Layer {
  int nx, ny;
  size_t stride;
  std::vector<float> power, color[4];
  std::vector<float*> rows, colorRows[4];
  Layer(int nx_, int ny_, bool withColor) : nx(nx_), ny(ny_), stride(((nx_ + 15) & ~7)) {
    power.assign(stride * ny, 0.f);
    for (int y = 0; y < ny; ++y) rows.push_back(power.data() + y * stride);
    if (withColor) {
      for (int c = 0; c < 4; ++c) {
        color[c].assign(stride * ny, 0.f);
        for (int y = 0; y < ny; ++y) colorRows[c].push_back(color[c].data() + y * stride);
      }
    }
  }
};

TEST(PowerKernels, EveryWidthGivesTheSameBitsAndSkipsOnlyPointsWithoutPower) {
  const std::vector<const PowerKernel*> kernels = Kernels();
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> unit(0.f, 1.f);
  for (int round = 0; round < 80; ++round) {
    const int nx = 1 + static_cast<int>(rng() % 70), ny = 1 + static_cast<int>(rng() % 20);
    const bool withColor = round % 2 == 0;
    // Some layers lie far from the origin, where the coordinates themselves round coarsely.
    const float shift = round % 4 == 3 ? 3000.f : 0.f;
    const float cell = 0.02f + 0.2f * unit(rng), origin = -0.5f * nx * cell + shift;
    std::vector<float> coordX(nx + 8), coordY(ny + 8);
    for (int i = 0; i < nx + 8; ++i) coordX[i] = static_cast<float>(i) * cell + origin;
    for (int i = 0; i < ny + 8; ++i) coordY[i] = static_cast<float>(i) * cell - 0.5f * ny * cell;
    std::vector<PowerLayerJob> jobs(1 + rng() % 6);
    for (PowerLayerJob& j : jobs) {
      j.coordX = coordX.data();
      j.coordY = coordY.data();
      j.cx = (unit(rng) - 0.5f) * nx * cell + shift;
      j.cy = (unit(rng) - 0.5f) * ny * cell;
      const float dz = unit(rng) * 0.3f;
      j.dz2 = dz * dz;
      // Some balls carve, some have no radius, some reach past the row ends.
      j.radius = rng() % 8 == 0 ? 0.f : 0.05f + unit(rng) * 0.5f * nx * cell;
      // Some carve, some have a density of zero (of either sign), some a negative colour channel.
      const unsigned kind = rng() % 12;
      j.density = kind < 3 ? -unit(rng) : kind == 3 ? 0.f : kind == 4 ? -0.f : 0.2f + unit(rng);
      for (float& c : j.color) c = rng() % 6 == 0 ? -unit(rng) : unit(rng);
      j.y0 = static_cast<int>(rng() % ny);
      j.y1 = j.y0 + static_cast<int>(rng() % (ny - j.y0));
      j.x0 = static_cast<int>(rng() % nx);
      j.x1 = j.x0 + static_cast<int>(rng() % (nx - j.x0));
      j.clip = j.radius > 0.f && rng() % 3 != 0;
      j.reach2 = j.radius * j.radius * (1.f + 1e-3f);
      j.originX = origin;
      j.invCell = 1.f / cell;
      j.nx = nx;
      // Most rounds tell the kernels which balls are plain, as the build does; the others leave it
      // false, which must give the same sums.
      j.plain =
          round % 3 != 0 && metaball_detail::PowerIsPlain(j.radius, j.density, j.color[0], j.color[1], j.color[2]);
    }
    std::vector<Layer> results;
    for (const PowerKernel* k : kernels) {
      results.emplace_back(nx, ny, withColor);
      Layer& layer = results.back();
      for (PowerLayerJob j : jobs) {
        j.rows = layer.rows.data();
        for (int c = 0; c < 4; ++c) j.colorRows[c] = withColor ? layer.colorRows[c].data() : nullptr;
        // The layer's rows are one stride apart; half the rounds let the kernels step by it.
        j.rowStep = round / 4 % 2 == 0 ? static_cast<std::ptrdiff_t>(layer.stride) : 0;
        k->addBallToLayer(j);
      }
    }
    // The scalar kernel is checked against the power formula point by point.
    const Layer& scalar = results[0];
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        float expected = 0.f;
        for (const PowerLayerJob& j : jobs) {
          if (y < j.y0 || y > j.y1 || x < j.x0 || x > j.x1) continue;
          const float dx = coordX[x] - j.cx, dy = coordY[y] - j.cy;
          expected += metaball_detail::PowerAtSquaredDistance(dx * dx + dy * dy + j.dz2, j.radius, j.density);
        }
        ASSERT_EQ(scalar.power[y * scalar.stride + x], expected) << "round " << round << " x " << x << " y " << y;
      }
    }
    // Without a weight row a kernel gives the same power and the same red, green and blue.
    if (withColor) {
      for (const PowerKernel* k : kernels) {
        Layer noWeight(nx, ny, true);
        for (PowerLayerJob j : jobs) {
          j.rows = noWeight.rows.data();
          for (int c = 0; c < 3; ++c) j.colorRows[c] = noWeight.colorRows[c].data();
          j.colorRows[3] = nullptr;
          j.rowStep = round / 4 % 2 == 0 ? static_cast<std::ptrdiff_t>(noWeight.stride) : 0;
          k->addBallToLayer(j);
        }
        SCOPED_TRACE(std::string(k->name) + " without weight, round " + std::to_string(round));
        ASSERT_EQ(noWeight.power, scalar.power);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(noWeight.color[c], scalar.color[c]) << "colour " << c;
        ASSERT_EQ(noWeight.color[3], std::vector<float>(noWeight.color[3].size(), 0.f)) << "weight row written";
      }
    }
    for (size_t k = 1; k < results.size(); ++k) {
      SCOPED_TRACE(std::string(kernels[k]->name) + " round " + std::to_string(round));
      for (int y = 0; y < ny; ++y) {
        ASSERT_EQ(std::memcmp(results[k].rows[y], scalar.rows[y], nx * sizeof(float)), 0) << "power row " << y;
        for (int c = 0; c < 4 && withColor; ++c) {
          ASSERT_EQ(std::memcmp(results[k].colorRows[c][y], scalar.colorRows[c][y], nx * sizeof(float)), 0)
              << "colour " << c << " row " << y;
        }
      }
    }
  }
}

}  // namespace
