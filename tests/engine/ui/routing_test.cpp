#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/overlay.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiScene;

namespace {

// Records the pointer events it receives, as "name:down@x,y".
class Probe : public Component {
 public:
  explicit Probe(std::string n, std::vector<std::string>* log) : name_(std::move(n)), log_(log) {}
  bool WantsPointerEvents() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override { Add("down", e); }
  void OnDrag(const PointerEvent& e) override { Add("drag", e); }
  void OnPointerUp(const PointerEvent& e) override { Add("up", e); }

 private:
  void Add(const char* what, const PointerEvent& e) {
    log_->push_back(name_ + ":" + what + "@" + std::to_string(int(e.position.x)) + "," +
                    std::to_string(int(e.position.y)));
  }
  std::string name_;
  std::vector<std::string>* log_;
};

}  // namespace

TEST(CanvasLayout, ScaleFactorFitsTheReferenceInsideTheWindow) {
  struct Case {
    int w, h;
    float expected;
  };
  const Case cases[] = {
      {1080, 1920, 1.f}, {540, 960, 0.5f}, {1080, 1080, 0.5625f},  // wide window: the height limits
      {540, 1920, 0.5f},                                           // tall window: the width limits
      {0, 960, 1.f},  // degenerate window: no scaling rather than a zero or negative factor
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(Canvas::ScaleFactorFor({1080.f, 1920.f}, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(CanvasLayout, RectsFollowAnchorsPivotAndParentInPixels) {
  UiScene s;  // 540 x 960, scale 0.5
  // Stretched over the canvas with a 100-unit margin on every side.
  auto* panel = s.Rect("panel", {0.f, 0.f}, {0.f, 0.f});
  panel->anchorMin = {0.f, 0.f};
  panel->anchorMax = {1.f, 1.f};
  panel->pivot = {0.5f, 0.5f};
  panel->sizeDelta = {-200.f, -200.f};
  const PixelRect p = panel->Rect();
  EXPECT_FLOAT_EQ(p.min.x, 50.f);
  EXPECT_FLOAT_EQ(p.min.y, 50.f);
  EXPECT_FLOAT_EQ(p.size.x, 440.f);
  EXPECT_FLOAT_EQ(p.size.y, 860.f);

  // A child anchored at the panel's top-right corner, pivot top-right, 40 units in from it.
  auto* badge = s.Rect("badge", {-40.f, -40.f}, {200.f, 100.f}, &panel->gameObject());
  badge->anchorMin = badge->anchorMax = badge->pivot = {1.f, 1.f};
  const PixelRect b = badge->Rect();
  EXPECT_FLOAT_EQ(b.Max().x, 490.f - 20.f);
  EXPECT_FLOAT_EQ(b.Max().y, 910.f - 20.f);
  EXPECT_FLOAT_EQ(b.size.x, 100.f);
  EXPECT_FLOAT_EQ(b.size.y, 50.f);
  EXPECT_EQ(badge->GetCanvas(), s.canvas);
}

TEST(CanvasLayout, PixelPositionRoundTripsAndKeepsTheSize) {
  UiScene s;
  auto* stick = s.Rect("stick", {100.f, 200.f}, {300.f, 300.f});
  stick->pivot = {0.5f, 0.5f};
  stick->SetPosition({123.f, 456.f, 7.f});
  const Vec3 p = stick->Position();
  EXPECT_FLOAT_EQ(p.x, 123.f);
  EXPECT_FLOAT_EQ(p.y, 456.f);
  EXPECT_FLOAT_EQ(p.z, 7.f);
  EXPECT_FLOAT_EQ(stick->Size().x, 150.f);
  EXPECT_FLOAT_EQ(stick->Rect().Center().x, 123.f);
  EXPECT_FLOAT_EQ(stick->Rect().Center().y, 456.f);
  // A window resize moves canvas units, not the anchors' meaning.
  s.scene.screen.width = 1080;
  s.scene.screen.height = 1920;
  EXPECT_FLOAT_EQ(stick->Size().x, 300.f);
  EXPECT_FLOAT_EQ(stick->Position().x, 246.f);
}

TEST(PointerRouting, DownGoesToTheTopMostTakerAndItsDragAndUpStayThere) {
  UiScene s;
  std::vector<std::string> log;
  // Full-screen pad, then a smaller element on top of it, then a later sibling that takes
  // no pointer events (an image) lying over both: it must not swallow the touch.
  auto* pad = s.Rect("pad", {0.f, 0.f}, {0.f, 0.f});
  pad->StretchToParent();
  pad->gameObject().AddComponent<Probe>("pad", &log);
  auto* box = s.Rect("box", {0.f, 0.f}, {400.f, 400.f});  // pixels 0..200
  box->gameObject().AddComponent<Probe>("box", &log);
  s.Rect("cover", {0.f, 0.f}, {1080.f, 1920.f})->gameObject().AddComponent<Image>();

  s.runner.PointerDown({100.f, 100.f});
  s.runner.Frame();
  s.runner.Drag({400.f, 800.f});  // leaves the box: still the box's drag
  s.runner.Frame();
  s.runner.PointerUp({500.f, 900.f});
  s.runner.Frame();
  s.runner.PointerDown({300.f, 300.f});  // outside the box: the pad
  s.runner.Drag({310.f, 300.f});
  s.runner.PointerUp({320.f, 300.f});
  s.runner.Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"box:down@100,100", "box:drag@400,800", "box:up@500,900", "pad:down@300,300",
                                           "pad:drag@310,300", "pad:up@320,300"}));

  // A drag or up with no down before it goes nowhere.
  log.clear();
  s.runner.Drag({10.f, 10.f});
  s.runner.PointerUp({10.f, 10.f});
  s.runner.Frame();
  EXPECT_TRUE(log.empty());
}

TEST(PointerRouting, InactiveDisabledAndNonBlockingElementsAreSkipped) {
  UiScene s;
  std::vector<std::string> log;
  auto* pad = s.Rect("pad", {0.f, 0.f}, {0.f, 0.f});
  pad->StretchToParent();
  pad->gameObject().AddComponent<Probe>("pad", &log);
  auto* hidden = s.Rect("hidden", {0.f, 0.f}, {400.f, 400.f});
  hidden->gameObject().AddComponent<Probe>("hidden", &log);
  hidden->gameObject().SetActive(false);
  auto* disabled = s.Rect("disabled", {0.f, 0.f}, {400.f, 400.f});
  disabled->gameObject().AddComponent<Probe>("disabled", &log)->enabled = false;
  auto* faded = s.Rect("faded", {0.f, 0.f}, {400.f, 400.f});
  faded->gameObject().AddComponent<Probe>("faded", &log);
  faded->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;

  s.runner.PointerDown({50.f, 50.f});
  s.runner.Frame();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "pad:down@50,50");
}

TEST(PointerRouting, ElementDestroyedDuringADragGetsNoMoreEvents) {
  UiScene s;
  std::vector<std::string> log;
  auto* box = s.Rect("box", {0.f, 0.f}, {400.f, 400.f});
  box->gameObject().AddComponent<Probe>("box", &log);
  s.runner.PointerDown({50.f, 50.f});
  s.runner.Frame();
  s.scene.Destroy(&box->gameObject());
  s.runner.Frame();
  s.runner.Drag({60.f, 60.f});
  s.runner.PointerUp({60.f, 60.f});
  s.runner.Frame();
  EXPECT_EQ(log, std::vector<std::string>{"box:down@50,50"});
}

TEST(ButtonClick, FiresOnceOnUpOverTheButtonOnly) {
  UiScene s;
  auto* rect = s.Rect("button", {100.f, 100.f}, {400.f, 200.f});  // pixels x 50..250, y 50..150
  auto* button = rect->gameObject().AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });

  s.runner.PointerDown({100.f, 100.f});
  s.runner.Drag({120.f, 110.f});
  s.runner.PointerUp({120.f, 110.f});
  s.runner.Frame();
  EXPECT_EQ(clicks, 1);

  // Pressed, then released after sliding off: no click.
  s.runner.PointerDown({100.f, 100.f});
  s.runner.PointerUp({400.f, 600.f});
  s.runner.Frame();
  EXPECT_EQ(clicks, 1);

  // Released over the button without having gone down on it: no click.
  s.runner.PointerDown({400.f, 600.f});
  s.runner.PointerUp({100.f, 100.f});
  s.runner.Frame();
  EXPECT_EQ(clicks, 1);

  // Not interactable: the touch passes through and nothing fires.
  button->interactable = false;
  s.runner.PointerDown({100.f, 100.f});
  s.runner.PointerUp({100.f, 100.f});
  s.runner.Frame();
  EXPECT_EQ(clicks, 1);
}

TEST(OverlayLabels, LastOneFrameEvenWithoutARendererToDrawThem) {
  UiScene s;
  struct Writer : Component {
    void Update() override { Overlay::Instance().Label({10.f, 10.f}, "fps"); }
    size_t seen = 0;
    void LateUpdate() override { seen = Overlay::Instance().Labels().size(); }
  };
  auto* w = s.scene.CreateObject("writer")->AddComponent<Writer>();
  s.runner.Frames(30);
  EXPECT_EQ(w->seen, 1u) << "each frame sees only its own label";
  EXPECT_TRUE(Overlay::Instance().Labels().empty());
}
