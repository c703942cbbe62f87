// Headless screenshots of the UI drawn over the 3D image.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/overlay.h"
#include "engine/ui/text.h"
#include "engine/ui/font_lookup.h"
#include "engine/ui/ui_system.h"
#include "support/gl_fixture.h"

using namespace engine;
using rendertest::Distance;
using rendertest::Rgb;
using rendertest::ToRgb;

namespace {

const Color kSky{0.2f, 0.4f, 0.8f, 1.f};
const Color kInk{0.08f, 0.1f, 0.25f, 1.f};
const Color kTrack{0.95f, 0.95f, 0.97f, 1.f};
const Color kFill{0.98f, 0.35f, 0.55f, 1.f};
const Color kButton{0.25f, 0.8f, 0.45f, 1.f};

// A 540 x 960 window (canvas scale 0.5) with the sample HUD: a level label, a progress bar
// at 40 %, a button with a caption, and an overlay line added every frame by the test.
class UiDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    HeadlessGlContext& ctx = rendertest::SharedContext(&error);
    ASSERT_TRUE(ctx.Valid()) << "headless drawing needs an EGL surfaceless context (Mesa): " << error;
    ctx.MakeCurrent();
    scene = std::make_unique<Scene>();
    scene->screen.width = 540;
    scene->screen.height = 960;
    scene->screen.SetResolution(324, 576);  // the 3D image at 0.6, the UI at full size
    Renderer::Options options;
    options.offscreenWindow = true;
    renderer = scene->AddSystem(std::make_unique<Renderer>(options));
    ui = scene->AddSystem(std::make_unique<UiSystem>());
    ui->AttachTo(*renderer);
    GameObject* cam = scene->CreateObject("Main Camera");
    cam->tag = "MainCamera";
    auto* camera = cam->AddComponent<Camera>();
    camera->skyTopColor = camera->skyBottomColor = camera->backgroundColor = kSky;

    GameObject* root = scene->CreateObject("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<RectTransform>();

    // Label: top centre, 900 x 160 units, 110 units high text.
    label = Add("LevelText", root, {0.5f, 1.f}, {0.f, -200.f}, {900.f, 160.f})->gameObject().AddComponent<Text>();
    label->text = "Level 12";
    label->fontSize = 110.f;
    label->color = kInk;

    // Progress bar: 800 x 60 units, 400 units from the top.
    bar = Add("Progress", root, {0.5f, 1.f}, {0.f, -400.f}, {800.f, 60.f});
    auto* track = bar->gameObject().AddComponent<Image>();
    track->color = kTrack;
    track->cornerRadius = 30.f;
    RectTransform* fillRect = Add("Fill", &bar->gameObject(), {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    fillRect->StretchToParent();
    fill = fillRect->gameObject().AddComponent<Image>();
    fill->color = kFill;
    fill->cornerRadius = 30.f;
    fill->fillAmount = 0.4f;

    // Button: bottom centre, 600 x 180 units, with a white caption.
    button = Add("Continue", root, {0.5f, 0.f}, {0.f, 400.f}, {600.f, 180.f});
    auto* face = button->gameObject().AddComponent<Image>();
    face->color = kButton;
    face->cornerRadius = 40.f;
    button->gameObject().AddComponent<Button>();
    RectTransform* caption = Add("Caption", &button->gameObject(), {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    caption->StretchToParent();
    auto* captionText = caption->gameObject().AddComponent<Text>();
    captionText->text = "CONTINUE";
    captionText->fontSize = 80.f;
  }

  void TearDown() override {
    if (ui) ui->ReleaseGl();
    scene.reset();
  }

  RectTransform* Add(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* o = scene->CreateObject(name, &parent->transform());
    auto* r = o->AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
  }

  PixelImage Draw() {
    scene->Step(1.f / 60.f);
    return renderer->ReadWindow();
  }
  static Rgb At(const PixelImage& img, float x, float y) {
    const uint8_t* p = img.At(static_cast<int>(x), static_cast<int>(y));
    return {p[0], p[1], p[2]};
  }
  // Pixels of the rectangle within `tolerance` of the colour.
  static int Count(const PixelImage& img, const PixelRect& r, const Color& c, int tolerance = 40) {
    int n = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.Max().y); ++y)
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.Max().x); ++x)
        if (Distance(At(img, float(x), float(y)), ToRgb(c)) <= tolerance) ++n;
    return n;
  }

  std::unique_ptr<Scene> scene;
  Renderer* renderer = nullptr;
  UiSystem* ui = nullptr;
  Text* label = nullptr;
  RectTransform* bar = nullptr;
  Image* fill = nullptr;
  RectTransform* button = nullptr;
};

}  // namespace

TEST_F(UiDraw, SampleHudShowsLabelProgressButtonAndOverlayLine) {
  Overlay::Instance().Label({12.f, 12.f}, "MetaballError : sample overlay line", {1.f, 0.95f, 0.3f, 1.f});
  const PixelImage img = Draw();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  renderer->SaveScreenshot("ui_sample_hud.png");

  // Progress bar at 40 %: the fill colour up to 40 % of the bar, the track after it.
  const PixelRect b = bar->Rect();
  const float midY = b.Center().y;
  EXPECT_LE(Distance(At(img, b.min.x + b.size.x * 0.30f, midY), ToRgb(kFill)), 6);
  EXPECT_LE(Distance(At(img, b.min.x + b.size.x * 0.38f, midY), ToRgb(kFill)), 6);
  EXPECT_LE(Distance(At(img, b.min.x + b.size.x * 0.42f, midY), ToRgb(kTrack)), 6);
  EXPECT_LE(Distance(At(img, b.min.x + b.size.x * 0.90f, midY), ToRgb(kTrack)), 6);
  EXPECT_LE(Distance(At(img, b.min.x - 4.f, midY), ToRgb(kSky)), 6) << "nothing outside the bar";

  // The label's ink lies inside its rectangle: enough of it to be a line of text.
  const PixelRect l = label->gameObject().GetComponent<RectTransform>()->Rect();
  EXPECT_GT(Count(img, l, kInk), 400);
  // The button's face around its caption, and white caption pixels on it.
  const PixelRect f = button->Rect();
  EXPECT_LE(Distance(At(img, f.min.x + 12.f, f.Center().y), ToRgb(kButton)), 6);
  EXPECT_GT(Count(img, f, {1.f, 1.f, 1.f, 1.f}), 300);
  // The overlay line near the top-left corner (overlay positions are from the top).
  const PixelRect o{{8.f, 960.f - 50.f}, {300.f, 42.f}};
  EXPECT_GT(Count(img, o, {1.f, 0.95f, 0.3f, 1.f}), 150);

  // Next frame: the overlay line was for one frame only; a new label text and fill show.
  label->text = "";
  fill->fillAmount = 0.8f;
  const PixelImage next = Draw();
  EXPECT_EQ(Count(next, o, {1.f, 0.95f, 0.3f, 1.f}), 0);
  EXPECT_EQ(Count(next, l, kInk), 0);
  EXPECT_LE(Distance(At(next, b.min.x + b.size.x * 0.70f, midY), ToRgb(kFill)), 6);
}

TEST_F(UiDraw, TextAlignsEachLineInItsRectangle) {
  label->text = "II\nIIIIIIIIIIII";
  const PixelRect l = label->gameObject().GetComponent<RectTransform>()->Rect();
  for (TextAnchor anchor : {TextAnchor::MiddleLeft, TextAnchor::MiddleCenter, TextAnchor::MiddleRight}) {
    label->alignment = anchor;
    const PixelImage img = Draw();
    // Ink extent of the upper and the lower half of the label (one line each).
    auto extent = [&](float y0, float y1) {
      int lo = 100000, hi = -1;
      for (int y = int(y0); y < int(y1); ++y)
        for (int x = int(l.min.x); x < int(l.Max().x); ++x)
          if (Distance(At(img, float(x), float(y)), ToRgb(kInk)) <= 60) lo = std::min(lo, x), hi = std::max(hi, x);
      return std::pair<int, int>{lo, hi};
    };
    const auto upper = extent(l.Center().y, l.Max().y);
    const auto lower = extent(l.min.y, l.Center().y);
    ASSERT_GE(upper.second, 0);
    ASSERT_GE(lower.second, 0);
    EXPECT_LT(upper.second - upper.first, lower.second - lower.first);
    if (anchor == TextAnchor::MiddleLeft) {
      EXPECT_NEAR(upper.first, lower.first, 3);
    }
    if (anchor == TextAnchor::MiddleRight) {
      EXPECT_NEAR(upper.second, lower.second, 3);
    }
    if (anchor == TextAnchor::MiddleCenter) {
      EXPECT_NEAR(upper.first + upper.second, lower.first + lower.second, 4);
      EXPECT_NEAR((lower.first + lower.second) / 2.f, l.Center().x, 3.f);
    }
  }
}

TEST_F(UiDraw, PressedButtonDrawsDarkerUntilReleased) {
  const PixelRect f = button->Rect();
  const Vec2 p{f.min.x + 12.f, f.Center().y};
  scene->input.QueuePointer({PointerPhase::Down, p, 0});
  const Rgb pressed = At(Draw(), p.x, p.y);
  const Rgb dark = ToRgb({kButton.r * 0.8f, kButton.g * 0.8f, kButton.b * 0.8f, 1.f});
  EXPECT_LE(Distance(pressed, dark), 6);
  scene->input.QueuePointer({PointerPhase::Up, p, 0});
  EXPECT_LE(Distance(At(Draw(), p.x, p.y), ToRgb(kButton)), 6);
}

TEST_F(UiDraw, CanvasGroupAlphaFadesAndInactiveObjectsAreNotDrawn) {
  bar->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  button->gameObject().SetActive(false);
  const PixelImage img = Draw();
  const PixelRect b = bar->Rect();
  // Track and fill both fade: the fill over the half-faded track, over the sky.
  const Rgb trackOverSky{(ToRgb(kTrack).r + ToRgb(kSky).r) / 2, (ToRgb(kTrack).g + ToRgb(kSky).g) / 2,
                         (ToRgb(kTrack).b + ToRgb(kSky).b) / 2};
  const Rgb fillOverTrack{(ToRgb(kFill).r + trackOverSky.r) / 2, (ToRgb(kFill).g + trackOverSky.g) / 2,
                          (ToRgb(kFill).b + trackOverSky.b) / 2};
  EXPECT_LE(Distance(At(img, b.min.x + b.size.x * 0.2f, b.Center().y), fillOverTrack), 8);
  EXPECT_LE(Distance(At(img, b.min.x + b.size.x * 0.8f, b.Center().y), trackOverSky), 8);
  EXPECT_LE(Distance(At(img, button->Rect().Center().x, button->Rect().Center().y), ToRgb(kSky)), 6);
}

TEST(UiFont, DejaVuSansIsFoundAndAMissingFontIsAClearError) {
  const std::string path = UiSystem::FindFontPath();
  EXPECT_NE(path.find("DejaVuSans.ttf"), std::string::npos);
  EXPECT_EQ(UiSystem::ChooseFontPath("/nonexistent/DejaVuSans.ttf", path), path) << "fontconfig's answer";
  // fontconfig's library, asked directly, knows the installed font's file.
  EXPECT_EQ(std::filesystem::path(FontconfigFile("DejaVu Sans")).filename(), "DejaVuSans.ttf");
  EXPECT_NE(FontconfigFile("No Such Family Anywhere"), "") << "fontconfig names a substitute";
  // fontconfig names a substitute when the font is missing: that is no answer.
  for (const std::string answer :
       {"", "/usr/share/fonts/truetype/other/Substitute.ttf", "/nonexistent/DejaVuSans.ttf"}) {
    try {
      UiSystem::ChooseFontPath("/nonexistent/DejaVuSans.ttf", answer);
      ADD_FAILURE() << "no error for " << answer;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("fonts-dejavu-core"), std::string::npos) << e.what();
    }
  }
}

// The same drawing runs on an OpenGL ES 3.0 context (the phone and browser subset).
TEST(UiDrawGles, ImageAndTextDrawOnAnEsContext) {
  HeadlessGlContext es;
  std::string error;
  ASSERT_TRUE(es.Create(&error, true)) << "no OpenGL ES 3.0 context on the EGL surfaceless display: " << error;
  {
    Scene scene;
    scene.screen.width = scene.screen.renderWidth = 108;
    scene.screen.height = scene.screen.renderHeight = 192;  // canvas scale 0.1
    Renderer::Options options;
    options.offscreenWindow = true;
    auto* renderer = scene.AddSystem(std::make_unique<Renderer>(options));
    ASSERT_TRUE(renderer->IsGles());
    auto* ui = scene.AddSystem(std::make_unique<UiSystem>());
    ui->AttachTo(*renderer);
    auto* camera = scene.CreateObject("cam")->AddComponent<Camera>();
    camera->skyTopColor = camera->skyBottomColor = camera->backgroundColor = kSky;
    GameObject* root = scene.CreateObject("Canvas");
    root->AddComponent<Canvas>();
    auto* r = scene.CreateObject("box", &root->transform())->AddComponent<RectTransform>();
    r->sizeDelta = {500.f, 500.f};  // 50 x 50 pixels in the middle
    r->gameObject().AddComponent<Image>()->color = kFill;
    auto* t = scene.CreateObject("text", &root->transform())->AddComponent<RectTransform>();
    t->anchorMin = t->anchorMax = {0.5f, 0.1f};
    t->sizeDelta = {1000.f, 200.f};
    t->gameObject().AddComponent<Text>()->text = "ES";
    t->gameObject().GetComponent<Text>()->fontSize = 160.f;
    scene.Step(1.f / 60.f);
    const PixelImage img = renderer->ReadWindow();
    const uint8_t* p = img.At(54, 96);
    EXPECT_LE(Distance({p[0], p[1], p[2]}, ToRgb(kFill)), 6);
    int white = 0;
    for (int y = 10; y < 30; ++y)
      for (int x = 0; x < 108; ++x) {
        const uint8_t* q = img.At(x, y);
        if (q[0] > 200 && q[1] > 200 && q[2] > 200) ++white;
      }
    EXPECT_GT(white, 20);
    ui->ReleaseGl();
  }
  es.Release();
  std::string ignored;
  rendertest::SharedContext(&ignored).MakeCurrent();
}

// A UI system that outlives its GL context (the window closed first) is destroyed quietly:
// its GL objects went with the context, and no GL call is made without one.
TEST(UiDrawLifetime, DestroyedAfterItsContextIsGone) {
  auto context = std::make_unique<HeadlessGlContext>();
  std::string error;
  ASSERT_TRUE(context->Create(&error)) << error;
  auto scene = std::make_unique<Scene>();
  Renderer::Options options;
  options.offscreenWindow = true;
  auto* renderer = scene->AddSystem(std::make_unique<Renderer>(options));
  scene->AddSystem(std::make_unique<UiSystem>())->AttachTo(*renderer);
  scene->CreateObject("cam")->AddComponent<Camera>();
  GameObject* root = scene->CreateObject("Canvas");
  root->AddComponent<Canvas>();
  scene->CreateObject("t", &root->transform())->AddComponent<RectTransform>()->gameObject().AddComponent<Text>()->text =
      "x";
  scene->Step(1.f / 60.f);
  renderer->ReleaseGl();
  context->Release();
  scene.reset();
  SUCCEED();
  std::string ignored;
  rendertest::SharedContext(&ignored).MakeCurrent();
}
