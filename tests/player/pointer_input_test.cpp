// The two pointer components, fed through the UI layer's pointer routing.
#include <gtest/gtest.h>

#include "engine/core/headless.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "player/joystick1.h"
#include "player/joystick_input.h"
#include "tests/player/player_scene.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// A 540 x 960 screen with a canvas (scale factor 0.5) and a full-screen touch area.
struct PadScene {
  engine::Scene scene;
  // run is built from scene, so scene has to stay declared before it: members are initialised in
  // declaration order.
  engine::HeadlessRunner run{scene, 0.02f};
  engine::Canvas* canvas = nullptr;
  engine::GameObject* area = nullptr;

  PadScene() {
    scene.AddSystem(std::make_unique<engine::UiSystem>());
    auto* root = scene.CreateObject("canvas");
    canvas = root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::RectTransform>();
    area = scene.CreateObject("area", &root->transform());
    area->AddComponent<engine::RectTransform>()->StretchToParent();
  }
};

// Counts or stores what a pad reports. Wire's handlers hold a pointer to this object, so it must
// stay where it is for as long as the pad can fire.
struct PadEvents {
  int down = 0, swipe = 0, click = 0;
  std::vector<Vec2> drags, directions;
  std::vector<float> swipeDone;
  void Wire(Joystick1& pad) {
    pad.onDown.Add([this] { ++down; });
    pad.onDrag.Add([this](Vec2 v) { drags.push_back(v); });
    pad.onSwipeDone.Add([this](float f) { swipeDone.push_back(f); });
    pad.onSwipe.Add([this] { ++swipe; });
    pad.onSwipeDirection.Add([this](Vec2 v) { directions.push_back(v); });
    pad.onClick.Add([this] { ++click; });
  }
};

}  // namespace

TEST(DragPad, ReportsTheOffsetFromTheTouchInScreenFractions) {
  PadScene s;
  auto* pad = s.area->AddComponent<Joystick1>();
  pad->swipeDirectionDistance = 0.2f;
  PadEvents e;
  e.Wire(*pad);

  s.run.PointerDown({100.f, 100.f});
  s.run.Frame();
  EXPECT_EQ(e.down, 1);
  EXPECT_TRUE(pad->IsPressed());
  EXPECT_EQ(pad->Pos0(), Vec2(100.f, 100.f));
  // Three drags go in before a single frame and three reports must come out: moves within one
  // frame are not merged. 54 of 540 pixels and 96 of 960 both give 0.1, a length of about 0.14,
  // short of the 0.2 set above.
  s.run.Drag({154.f, 196.f});  // (0.1, 0.1): not yet a directed swipe
  s.run.Drag({208.f, 292.f});  // (0.2, 0.2): longer than 0.2
  s.run.Drag({262.f, 388.f});  // (0.3, 0.3): already reported
  s.run.Frame();
  ASSERT_EQ(e.drags.size(), 3u);
  EXPECT_NEAR(e.drags[0].x, 0.1f, 1e-6f);
  EXPECT_NEAR(e.drags[0].y, 0.1f, 1e-6f);
  ASSERT_EQ(e.swipeDone.size(), 3u);
  // The ratio is taken from one component, 0.3 / 0.2 = 1.5; the length of (0.3, 0.3) is about 0.42
  // and would give 2.1.
  EXPECT_NEAR(e.swipeDone[2], 0.3f / 0.2f, 1e-5f);
  ASSERT_EQ(e.directions.size(), 1u);
  EXPECT_NEAR(e.directions[0].x, 0.2f, 1e-6f);
  s.run.PointerUp({262.f, 388.f});
  s.run.Frame();
  EXPECT_EQ(e.swipe, 1);  // |0.3| > 0.1 of the screen width
  EXPECT_EQ(e.click, 1);
  EXPECT_FALSE(pad->IsPressed());
  EXPECT_NEAR(pad->input.x, 0.3f, 1e-6f);  // kept after the release

  // A touch with a short horizontal drag: no swipe, a click, and a fresh directed swipe.
  s.run.PointerDown({300.f, 300.f});
  s.run.Drag({354.f, 600.f});  // (0.1, 0.3125)
  s.run.PointerUp({354.f, 600.f});
  s.run.Frame();
  EXPECT_EQ(pad->input, Vec2(54.f / 540.f, 300.f / 960.f));
  EXPECT_EQ(e.swipe, 1);  // 0.1 is not more than 0.1
  EXPECT_EQ(e.click, 2);
  // The length of (0.1, 0.3125) is about 0.33, beyond 0.2, and the new touch has made the
  // once-per-touch report available again.
  EXPECT_EQ(e.directions.size(), 2u);
}

namespace {

// The joystick's parts are placed in canvas units, while the checks read pixels, half as many. The
// handlers fill drags and order, so a test can check both the values and the sequence of events.
struct StickScene : PadScene {
  JoystickInput* stick = nullptr;
  engine::RectTransform* background = nullptr;
  engine::RectTransform* handle = nullptr;
  std::vector<Vec2> drags;
  std::vector<std::string> order;

  explicit StickScene(JoystickType type) {
    auto rect = [&](const std::string& name, engine::Transform* parent, Vec2 pos, Vec2 size) {
      auto* o = scene.CreateObject(name, parent);
      auto* r = o->AddComponent<engine::RectTransform>();
      // Both anchors sit on the parent's lower-left corner, so the position counts from there and
      // sizeDelta is the whole size.
      r->anchorMin = r->anchorMax = {0.f, 0.f};
      r->anchoredPosition = pos;
      r->sizeDelta = size;
      return r;
    };
    // Background centred at pixel (200, 200), 200 canvas units = 100 pixels across: radius 50.
    background = rect("background", &area->transform(), {400.f, 400.f}, {200.f, 200.f});
    handle = rect("handle", &background->transform(), {100.f, 100.f}, {80.f, 80.f});
    // Floating and Dynamic start hidden, which lets a test see the touch bring the background up.
    if (type != JoystickType::Fixed) background->gameObject().SetActive(false);
    stick = area->AddComponent<JoystickInput>();
    stick->joystickType = type;
    stick->canvas = canvas;
    stick->background = background;
    stick->handle = handle;
    stick->onDown.Add([this] { order.push_back("down"); });
    stick->onDrag.Add([this](Vec2 v) {
      drags.push_back(v);
      order.push_back("drag");
    });
    stick->onClick.Add([this] { order.push_back("click"); });
    // One frame passes with the fields already set, so the stick has taken its home position
    // before a test sends a touch.
    run.Frame();
  }
  Vec2 Background() const { return {background->Position().x, background->Position().y}; }
  Vec2 Handle() const { return {handle->Position().x, handle->Position().y}; }
};

void ExpectNear(Vec2 a, Vec2 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

}  // namespace

TEST(Stick, FixedReportsTheOffsetFromItsCentreAtMostOne) {
  StickScene s(JoystickType::Fixed);
  ExpectNear(s.stick->backgroundPosition, {200.f, 200.f}, "first frame");
  EXPECT_TRUE(s.background->gameObject().ActiveSelf());
  s.run.PointerDown({225.f, 200.f});
  s.run.Frame();
  ExpectNear(s.stick->radius, {50.f, 50.f}, "radius in pixels");
  ASSERT_EQ(s.drags.size(), 1u);
  ExpectNear(s.drags[0], {0.5f, 0.f}, "first report");
  // The press alone already gives a drag report, and it comes before the down event.
  EXPECT_EQ(s.order, (std::vector<std::string>{"drag", "down"}));
  s.run.Drag({200.f, 400.f});  // far above: clamped to length 1
  s.run.Frame();
  ExpectNear(s.drags[1], {0.f, 1.f}, "clamped");
  // The clamped direction times the radius puts the handle at 200 + 50 = 250, not at the finger's
  // 400.
  ExpectNear(s.Handle(), {200.f, 250.f}, "handle on the rim");
  ExpectNear(s.Background(), {200.f, 200.f}, "fixed background");
  s.run.PointerUp({200.f, 400.f});
  s.run.Frame();
  // The release reports a zero drag first and the click last, so a listener sees the stick centred
  // before the click.
  EXPECT_EQ(s.drags.back(), Vec2(0.f));
  EXPECT_EQ(s.order.back(), "click");
  EXPECT_EQ(s.order[s.order.size() - 2], "drag");
  ExpectNear(s.Handle(), {200.f, 200.f}, "handle back");
  EXPECT_TRUE(s.background->gameObject().ActiveSelf());
}

TEST(Stick, FloatingJumpsToTheTouchAndHidesAfterIt) {
  StickScene s(JoystickType::Floating);
  s.run.PointerDown({400.f, 700.f});
  s.run.Frame();
  EXPECT_TRUE(s.background->gameObject().ActiveSelf());
  ExpectNear(s.Background(), {400.f, 700.f}, "jumped");
  ASSERT_EQ(s.drags.size(), 1u);
  // The background is centred on the touch before the offset is measured, so the press reports
  // exactly zero.
  EXPECT_EQ(s.drags[0], Vec2(0.f));
  s.run.Drag({400.f, 600.f});  // 100 px down: clamped, the background stays
  s.run.Frame();
  ExpectNear(s.drags[1], {0.f, -1.f}, "clamped");
  ExpectNear(s.Background(), {400.f, 700.f}, "floating background stays");
  s.run.PointerUp({400.f, 600.f});
  s.run.Frame();
  EXPECT_FALSE(s.background->gameObject().ActiveSelf());
  ExpectNear(s.Background(), {200.f, 200.f}, "back home");
}

TEST(Stick, DynamicIsDraggedAlongBeyondTheRadius) {
  StickScene s(JoystickType::Dynamic);
  s.run.PointerDown({300.f, 300.f});
  s.run.Drag({400.f, 300.f});  // 100 px right of the centre: 50 px beyond the rim
  s.run.Frame();
  ExpectNear(s.drags.back(), {1.f, 0.f}, "on the rim");
  // The finger is 100 pixels out and the rim 50, so the background moves by the excess of 50, from
  // 300 to 350, which leaves the finger on the rim at 400.
  ExpectNear(s.Background(), {350.f, 300.f}, "dragged along");
  ExpectNear(s.Handle(), {400.f, 300.f}, "handle under the finger");
}

TEST(DragPadSteering, OnlyPointerEventsSteerTheBlob) {
  player_test::PlayerScene s;
  s.Initialize(player_test::StraightRoad(200.f));
  Player& p = *s.player;
  EXPECT_FALSE(p.isMove);
  // Touch down starts the run; the first drag only sets the reference.
  s.run.PointerDown({270.f, 300.f});
  s.run.Drag({300.f, 300.f});
  s.run.Frame();
  EXPECT_TRUE(p.isMove);
  EXPECT_TRUE(p.IsDown());
  EXPECT_EQ(p.HorizontalOffset(), 0.f);
  // Dragging left by a tenth of the lane's screen width moves the target a tenth of
  // horizontalKof to the left.
  const float px = 0.1f * p.ScreenView().x * 540.f;
  // As pad input this is a tenth of ScreenView().x; divided by ScreenView().x and multiplied by a
  // gain of 3 it gives the offset 0.3.
  s.run.Drag({300.f - px, 300.f});
  s.run.Frame();
  EXPECT_NEAR(p.HorizontalOffset(), 0.3f, 1e-4f);
  s.run.PointerUp({300.f - px, 300.f});
  s.run.Frame();
  EXPECT_FALSE(p.IsDown());
  // The release leaves the target offset alone, and these frames give the blob time to ease to it.
  // Positive offsets lie to the left, hence -0.3.
  s.run.Frames(100);
  EXPECT_NEAR(s.blob->transform().Position().x, -0.3f, 1e-3f);
}
