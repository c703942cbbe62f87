// Steering: SetInput and OnUp in blob mode and jelly mode.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/player/player_scene.h"

using namespace player_test;

namespace {

// A running blob, with inputs given in lane fractions (x) and in units of 3 height units (y):
// Lane(dx, dy) is the drag that changes `input` by (dx, dy).
struct Steer : PlayerScene {
  Steer() {
    Initialize(StraightRoad(400.f));
    Start();
  }
  Vec2 Lane(float x, float y) const { return {x * player->ScreenView().x, y * player->ScreenView().y}; }
};

}  // namespace

TEST(Steering, FirstInputOfADragChangesNothing) {
  Steer s;
  Player& p = *s.player;
  p.SetInput(s.Lane(0.3f, 0.2f));
  EXPECT_TRUE(p.IsDown());
  EXPECT_EQ(p.HorizontalOffset(), 0.f);
  EXPECT_EQ(p.CurrentRotate(), 0.f);
  EXPECT_EQ(p.Ratio(), 1.f);
  // The next input moves by the difference from the first one only.
  p.SetInput(s.Lane(0.2f, 0.2f));
  EXPECT_NEAR(p.HorizontalOffset(), 0.1f * 3.f, 1e-5f);
  EXPECT_NEAR(p.CurrentRotate(), 0.1f * 40.f, 1e-4f);
  // A new drag starts from its own first input.
  p.OnUp();
  EXPECT_FALSE(p.IsDown());
  const float before = p.HorizontalOffset();
  p.SetInput(s.Lane(-0.4f, 0.f));
  EXPECT_EQ(p.HorizontalOffset(), before);
  EXPECT_TRUE(s.valueFrame.empty());  // blob mode reports no shape
}

TEST(Steering, InputWhileNotRunningChangesNothing) {
  PlayerScene s;
  s.Initialize(StraightRoad(100.f));
  Player& p = *s.player;
  for (Vec2 v : {Vec2{0.f}, Vec2{0.3f, 0.1f}, Vec2{-0.2f, 0.f}}) p.SetInput(v);
  EXPECT_FALSE(p.IsDown());
  EXPECT_EQ(p.HorizontalOffset(), 0.f);
  EXPECT_EQ(p.CurrentRotate(), 0.f);
  EXPECT_EQ(p.Input(), Vec2(0.f));
  // Nor after the run has stopped.
  s.Start();
  p.isMove = false;
  p.SetInput({0.f, 0.f});
  EXPECT_FALSE(p.IsDown());
}

TEST(Steering, OffsetAndYawStopAtTheirBoundsAndComeBackAtOnce) {
  Steer s;
  Player& p = *s.player;
  // offset gain 3 with bound 1.5 (half a lane's width); yaw gain 40 with bound 25.
  struct Step {
    float laneX;  // cumulative drag position in lane fractions
    float offset, yaw;
  };
  const Step steps[] = {
      {0.0f, 0.0f, 0.f},     // first input
      {-0.3f, 0.9f, 12.f},   // leftwards
      {-0.8f, 1.5f, 25.f},   // past both bounds
      {-1.5f, 1.5f, 25.f},   // further: stays
      {-1.4f, 1.2f, 21.f},   // back: moves away from the bound at once
      {1.0f, -1.5f, -25.f},  // far right
      {0.9f, -1.2f, -21.f},
  };
  for (const Step& st : steps) {
    p.SetInput(s.Lane(st.laneX, 0.f));
    EXPECT_NEAR(p.HorizontalOffset(), st.offset, 1e-4f) << st.laneX;
    EXPECT_NEAR(p.CurrentRotate(), st.yaw, 1e-3f) << st.laneX;
  }
}

TEST(Steering, ZeroScreenViewGivesNoSteering) {
  PlayerScene s;
  s.camera->gameObject().SetActive(false);  // no main camera to measure with
  {
    engine::LogCapture log;
    s.Initialize(StraightRoad(100.f));
    EXPECT_TRUE(log.Contains("no main camera"));
  }
  s.Start();
  Player& p = *s.player;
  p.SetInput({0.f, 0.f});
  p.SetInput({0.5f, 0.5f});
  EXPECT_EQ(p.HorizontalOffset(), 0.f);
  EXPECT_EQ(p.CurrentRotate(), 0.f);
}
