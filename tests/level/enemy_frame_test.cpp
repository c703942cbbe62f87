#include <gtest/gtest.h>

#include "engine/core/headless.h"
#include "level_templates.h"
#include "support/expect_near.h"

using engine::Vec3;
using level_test::Gate;

namespace {

struct GateScene {
  engine::Scene scene;
  EnemyFrame* gate = scene.Clone(Gate());
};

}  // namespace

TEST(EnemyFrame, LaysOutPillarsAndBarFromItsValues) {
  struct Case {
    float v, r, t, o;
    Vec3 pillarScale;
    float pillarX, pillarY;
    Vec3 barScale;
    float barY;
  };
  const Case cases[] = {
      {1, 1, 0.4f, 0, {0.4f, 1, 0.4f}, 0.7f, 0.5f, {1.8f, 0.4f, 0.4f}, 1.2f},
      {1, 2, 0.4f, 0, {0.4f, 2, 0.4f}, 0.45f, 1.f, {1.3f, 0.4f, 0.4f}, 2.2f},
      {1, 0.5f, 0.4f, 0, {0.4f, 0.5f, 0.4f}, 1.2f, 0.25f, {2.8f, 0.4f, 0.4f}, 0.7f},
      {1, 1, 0.4f, 0.1f, {0.4f, 1.1f, 0.4f}, 0.8f, 0.55f, {2.f, 0.4f, 0.4f}, 1.3f},
      {2, 1, 0.2f, 0, {0.2f, 2, 0.2f}, 1.1f, 1.f, {2.4f, 0.2f, 0.2f}, 2.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v=" << c.v << " r=" << c.r << " t=" << c.t << " o=" << c.o);
    GateScene s;
    s.gate->SetOffset(c.o);
    s.gate->SetValues(c.t, c.v, c.r);
    EnemyFrame& g = *s.gate;
    ExpectNear(g.lCube->LocalScale(), c.pillarScale);
    ExpectNear(g.RCube->LocalScale(), c.pillarScale);
    ExpectNear(g.lCube->LocalPosition(), {-c.pillarX, c.pillarY, 0});
    ExpectNear(g.RCube->LocalPosition(), {c.pillarX, c.pillarY, 0});
    ExpectNear(g.TCube->LocalScale(), c.barScale);
    ExpectNear(g.TCube->LocalPosition(), {0, c.barY, 0});
    // Without clearance the opening's area is the volume squared.
    const float width = g.TCube->LocalScale().x - 2 * c.t - 2 * c.o;
    const float height = g.lCube->LocalScale().y - c.o;
    EXPECT_NEAR(width * height, c.v * c.v, 1e-5f);
  }
}

TEST(EnemyFrame, PreviewFitsOnlyStrictlyInsideTheOpening) {
  GateScene s;
  s.gate->SetOffset(0.1f);
  s.gate->SetValues(0.4f, 1.f, 1.f);  // clear opening 1.2 wide, 1.1 high
  EnemyFrame& g = *s.gate;
  g.SetCubeValues(1.f, 1.f);
  ExpectNear(g.cubeT->LocalScale(), {1, 1, 0.3f});
  EXPECT_EQ(g.cubeAnim->GetFloat("isTry"), 0.f);
  g.SetCubeValues(1.f, 1.2f);  // 0.83 wide, 1.2 high: too tall
  EXPECT_EQ(g.cubeAnim->GetFloat("isTry"), 1.f);
  g.SetCubeValues(1.f, 0.8f);  // 1.25 wide: too wide
  EXPECT_EQ(g.cubeAnim->GetFloat("isTry"), 1.f);

  // A preview exactly the size of the clear opening does not fit.
  s.gate->SetOffset(0.f);
  s.gate->SetValues(0.4f, 1.f, 1.f);
  g.SetCubeValues(1.f, 1.f);
  EXPECT_EQ(g.cubeAnim->GetFloat("isTry"), 1.f);
  g.SetCubeValues(0.99f, 1.f);
  EXPECT_EQ(g.cubeAnim->GetFloat("isTry"), 0.f);

  // The preview follows the blob whether or not the gate is still active.
  g.isActive = false;
  g.SetCubeValues(2.f, 1.f);
  ExpectNear(g.cubeT->LocalScale(), {2, 2, 0.3f});
  EXPECT_EQ(g.cubeAnim->GetFloat("isTry"), 1.f);
}

TEST(EnemyFrame, IgnoresItsSettersOnceInactive) {
  GateScene s;
  EnemyFrame& g = *s.gate;
  g.SetValues(0.4f, 1.f, 1.f);
  g.isActive = false;
  const Vec3 pillar = g.lCube->LocalScale(), bar = g.TCube->LocalScale(), at = g.RCube->LocalPosition();
  g.SetVolume(2.f);
  g.SetRatio(2.f);
  g.SetThickness(1.f);
  g.SetOffset(0.5f);
  g.SetValues(0.1f, 1.5f, 0.5f);
  EXPECT_EQ(g.Volume(), 1.f);
  EXPECT_EQ(g.Ratio(), 1.f);
  EXPECT_EQ(g.Thickness(), 0.4f);
  EXPECT_EQ(g.Offset(), 0.f);
  EXPECT_EQ(g.lCube->LocalScale(), pillar);
  EXPECT_EQ(g.TCube->LocalScale(), bar);
  EXPECT_EQ(g.RCube->LocalPosition(), at);

  g.isActive = true;
  g.SetVolume(2.f);
  EXPECT_EQ(g.Volume(), 2.f);
  ExpectNear(g.lCube->LocalScale(), {0.4f, 2.f, 0.4f});
}

TEST(EnemyFrame, EffectGrowsAndRecoloursTheCopyOnce) {
  GateScene s;
  EnemyFrame& g = *s.gate;
  g.SetValues(0.4f, 1.5f, 0.8f);
  engine::HeadlessRunner run(s.scene, 0.1f);
  run.Frame();
  const size_t tasksBefore = s.scene.RunningTaskCount();

  g.Effect();
  g.Effect();
  EXPECT_EQ(s.scene.RunningTaskCount(), tasksBefore + 1);
  EXPECT_TRUE(g.IsAnimEffect());
  EXPECT_TRUE(g.lCube2->gameObject().ActiveSelf());
  EXPECT_EQ(g.lCube2->LocalScale(), g.lCube->LocalScale());
  EXPECT_EQ(g.TCube2->LocalPosition(), g.TCube->LocalPosition());
  EXPECT_NEAR(g.parentCube2->LocalScale().x, 1.f + 0.5f * 0.4f, 1e-5f);  // e = 0.1 of 0.25

  run.Frames(10);
  EXPECT_FALSE(g.IsAnimEffect());
  EXPECT_EQ(s.scene.RunningTaskCount(), tasksBefore);
  for (auto* c : {g.lCube2, g.RCube2, g.TCube2}) EXPECT_FALSE(c->gameObject().ActiveSelf());
  // Steps at e = 0.1, 0.2, 0.3: the test comes before the increment, so the last step
  // overshoots the duration and the copy grows slightly past 1 + scaleKof.
  EXPECT_NEAR(g.parentCube2->LocalScale().x, 1.f + 0.5f * 1.2f, 1e-4f);
  for (size_t i = 0; i < 6; ++i) {
    const engine::Material& m = g.enemyMr[i]->material();
    if (i < 3) {
      EXPECT_FALSE(m.HasColor("_Color")) << i;
    } else {
      EXPECT_EQ(m.GetColor("_Color"), g.color2) << i;
    }
  }

  // Once it has ended a new effect can start.
  g.Effect();
  EXPECT_TRUE(g.IsAnimEffect());
}

TEST(EnemyFrame, EffectTakesOneStepMoreWhenATimeLandsExactlyOnItsDuration) {
  // Frames of 0.125 s and a duration of 0.25 s: the step at e = 0.25 still passes the test
  // (e <= duration), so a third step takes e to 0.375.
  GateScene s;
  EnemyFrame& g = *s.gate;
  g.timeEffectAnim = 0.25f;
  engine::HeadlessRunner run(s.scene, 0.125f);
  run.Frame();
  g.Effect();
  std::vector<float> scales{g.parentCube2->LocalScale().x};
  while (g.IsAnimEffect() && scales.size() < 10) {
    run.Frame();
    scales.push_back(g.parentCube2->LocalScale().x);
  }
  const float k = g.scaleKof;
  ASSERT_EQ(scales.size(), 4u);  // the first step at once, two more, and the frame that ends it
  EXPECT_NEAR(scales[0], 1.f + k * 0.5f, 1e-6f);
  EXPECT_NEAR(scales[1], 1.f + k * 1.f, 1e-6f);
  EXPECT_NEAR(scales[2], 1.f + k * 1.5f, 1e-6f);
  EXPECT_NEAR(scales[3], 1.f + k * 1.5f, 1e-6f);
}
