// The steering keys as a virtual finger: its direction per key, its speed, release, taps, and
// the blob steered by it the way a finger steers it.
#include <gtest/gtest.h>

#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "player/keyboard_drag.h"
#include "tests/player/player_scene.h"

using engine::Key;
using engine::Vec2;

namespace {

struct KeyScene {
  engine::Scene scene;
  engine::HeadlessRunner run{scene, 0.02f};
  KeyboardDrag* keys = scene.CreateObject("keys")->AddComponent<KeyboardDrag>();
  int down = 0, click = 0, confirm = 0;
  std::vector<Vec2> drags;
  KeyScene() {
    keys->speed = {1.f, 0.5f};
    keys->onDown.Add([this] { ++down; });
    keys->onDrag.Add([this](Vec2 v) { drags.push_back(v); });
    keys->onClick.Add([this] { ++click; });
    keys->onConfirm.Add([this] { ++confirm; });
  }
  void Hold(Key k, bool held = true) { scene.input.SetKey(k, held); }
};

}  // namespace

TEST(KeyboardDrag, EachSteeringKeyMovesTheFingerItsWayUntilReleased) {
  const struct {
    Key key;
    Vec2 direction;
  } cases[] = {{Key::Right, {1, 0}}, {Key::D, {1, 0}}, {Key::Left, {-1, 0}}, {Key::A, {-1, 0}},
               {Key::Up, {0, 1}},    {Key::W, {0, 1}}, {Key::Down, {0, -1}}, {Key::S, {0, -1}}};
  for (const auto& c : cases) {
    KeyScene s;
    s.Hold(c.key);
    s.run.Frames(10);
    EXPECT_EQ(s.down, 1);
    ASSERT_EQ(s.drags.size(), 10u);
    // 10 frames of 0.02 s at 1 width (x) or 0.5 height (y) per second.
    const Vec2 want = c.direction * Vec2{0.2f, 0.1f};
    EXPECT_NEAR(s.drags.back().x, want.x, 1e-5f);
    EXPECT_NEAR(s.drags.back().y, want.y, 1e-5f);
    EXPECT_TRUE(s.keys->IsDown());
    s.Hold(c.key, false);
    s.run.Frames(3);
    EXPECT_EQ(s.click, 1);
    EXPECT_FALSE(s.keys->IsDown());
    EXPECT_EQ(s.drags.size(), 11u);  // one last report at release, then nothing
  }
}

TEST(KeyboardDrag, OppositeKeysCancelAPausedGameHoldsTheFingerAndTapsCount) {
  KeyScene s;
  s.Hold(Key::Left);
  s.Hold(Key::D);
  s.run.Frames(5);
  EXPECT_EQ(s.drags.back(), Vec2(0.f));
  s.Hold(Key::Left, false);
  s.run.Frames(5);
  EXPECT_NEAR(s.drags.back().x, 0.1f, 1e-5f);
  s.scene.time.timeScale = 0.f;
  s.run.Frames(5);
  EXPECT_NEAR(s.drags.back().x, 0.1f, 1e-5f);
  EXPECT_EQ(s.down, 1);  // one finger all along
  s.Hold(Key::D, false);
  s.run.Frame();
  EXPECT_EQ(s.click, 1);

  // A key pressed and released between two frames is a tap: down and up once.
  s.Hold(Key::W);
  s.Hold(Key::W, false);
  s.run.Frame();
  EXPECT_EQ(s.down, 2);
  EXPECT_EQ(s.click, 2);

  // Space confirms and puts no finger down.
  s.Hold(Key::Space);
  s.run.Frames(3);
  EXPECT_EQ(s.confirm, 1);
  EXPECT_EQ(s.down, 2);
}

TEST(KeyboardDrag, GivesWayToARealFinger) {
  KeyScene s;
  bool finger = false;
  s.keys->fingerDown = [&finger] { return finger; };
  s.Hold(Key::D);
  s.run.Frames(3);
  ASSERT_TRUE(s.keys->IsDown());
  // A finger comes down while the key is held: the keys' finger is lifted and stays up.
  finger = true;
  s.run.Frames(3);
  EXPECT_EQ(s.click, 1);
  EXPECT_FALSE(s.keys->IsDown());
  s.Hold(Key::W);
  s.run.Frames(3);
  EXPECT_EQ(s.down, 1);
  // Once the finger is up, the held keys steer again.
  finger = false;
  s.run.Frame();
  EXPECT_EQ(s.down, 2);
  EXPECT_TRUE(s.keys->IsDown());
}

TEST(KeyboardDrag, SteersTheBlobAsAFingerMovedTheSameWay) {
  using player_test::PlayerScene;
  PlayerScene finger, keyboard;
  for (PlayerScene* s : {&finger, &keyboard}) {
    s->Initialize(player_test::StraightRoad(400.f));
    s->Start();
  }
  // The finger: a rightward drag of 0.1 screen widths in two steps.
  finger.player->SetInput({0.f, 0.f});
  finger.player->SetInput({0.1f, 0.f});
  finger.player->OnUp();

  auto* keys = keyboard.scene.CreateObject("keys")->AddComponent<KeyboardDrag>();
  Player* p = keyboard.player;
  keys->onDrag.Add([p](Vec2 v) { p->SetInput(v); });
  keys->onClick.Add([p] { p->OnUp(); });
  keys->speed = {1.f, 1.f};
  keyboard.scene.input.SetKey(Key::Right, true);
  keyboard.run.Frames(6);  // the first frame's position is the reference, then 0.1 widths in five
  keyboard.scene.input.SetKey(Key::Right, false);
  keyboard.run.Frame();

  ASSERT_NE(finger.player->HorizontalOffset(), 0.f);
  EXPECT_NEAR(keyboard.player->HorizontalOffset(), finger.player->HorizontalOffset(), 1e-4f);
  EXPECT_FALSE(keyboard.player->IsDown());
}
