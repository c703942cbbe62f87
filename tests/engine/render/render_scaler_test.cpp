#include "engine/render/render_scaler.h"

#include <gtest/gtest.h>

#include <limits>

namespace engine {
namespace {

// Feeds `frames` frames of `seconds` each; the scale afterwards.
float Feed(RenderScaler& scaler, Screen& screen, int frames, float seconds) {
  for (int i = 0; i < frames; ++i) scaler.OnFrame(seconds, screen);
  return screen.renderScale;
}

TEST(RenderScaler, LongFramesLowerTheScaleStepByStepDownToItsFloorAndQuickOnesRaiseItBack) {
  RenderScaler scaler;
  Screen screen;  // 60 frames a second: a budget of 16.7 ms
  EXPECT_FLOAT_EQ(Feed(scaler, screen, 600, 1.f / 60.f), 1.f) << "on time: stays at the top";
  const float once = Feed(scaler, screen, scaler.settleFrames, 0.03f);
  EXPECT_LT(once, 1.f);
  EXPECT_GT(once, scaler.minScale) << "one step at a time, not straight to the floor";
  EXPECT_FLOAT_EQ(Feed(scaler, screen, 2000, 0.03f), scaler.minScale);
  EXPECT_FLOAT_EQ(Feed(scaler, screen, 100, 1.f / 60.f), scaler.minScale) << "a short good spell is not enough";
  EXPECT_FLOAT_EQ(Feed(scaler, screen, 5000, 1.f / 60.f), scaler.maxScale);
}

TEST(RenderScaler, StallsAndBadFrameTimesAreIgnored) {
  RenderScaler scaler;
  Screen screen;
  for (float bad : {0.f, -1.f, 5.f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_FLOAT_EQ(Feed(scaler, screen, 500, bad), 1.f) << bad;
  // A display at 30 frames a second has its own budget: 33 ms frames are on
  // time there.
  screen.targetFrameRate = 30;
  EXPECT_FLOAT_EQ(Feed(scaler, screen, 500, 1.f / 30.f), 1.f);
}

}  // namespace
}  // namespace engine
