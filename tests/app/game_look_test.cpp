// The game's frames as a player sees them: every text on the HUD stands out from what lies
// right round its letters by 4.5:1 or more, in every state of a level, and a gate's preview
// tells a miss from a fit without colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/content/gate.h"
#include "app/scene/feedback.h"
#include "app/scene/game_scene.h"
#include "app/scene/hud_status.h"
#include "app/scene/human_player.h"
#include "app/scene/shop.h"
#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/render/app_runner.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/platform/data_folder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/game_logic.h"
#include "game/save_system.h"
#include "level/enemy_frame.h"
#include "player/player.h"

namespace fs = std::filesystem;

namespace {

float Linear(float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Relative luminance of an 8-bit colour, as readability guidelines define it.
float Luminance(const uint8_t* p) {
  return 0.2126f * Linear(p[0] / 255.f) + 0.7152f * Linear(p[1] / 255.f) + 0.0722f * Linear(p[2] / 255.f);
}

float Contrast(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

struct TextContrast {
  int glyphPixels = 0;
  float ratio = 0.f;  // against the middle of what lies just outside the letters
};

// Finds the pixels of the label's own colour inside its rectangle, then looks 3 pixels away
// from each: what is there (when it is not a letter itself) is what the text is read against.
TextContrast Measure(const engine::PixelImage& img, const engine::Text& text) {
  const engine::PixelRect r = text.gameObject().GetComponent<engine::RectTransform>()->Rect();
  const int x0 = std::max(0, static_cast<int>(r.min.x)), y0 = std::max(0, static_cast<int>(r.min.y));
  const int x1 = std::min(img.width - 1, static_cast<int>(r.Max().x)),
            y1 = std::min(img.height - 1, static_cast<int>(r.Max().y));
  const int tr = static_cast<int>(text.color.r * 255.f), tg = static_cast<int>(text.color.g * 255.f),
            tb = static_cast<int>(text.color.b * 255.f);
  auto isGlyph = [&](int x, int y) {
    const uint8_t* p = img.At(x, y);
    return std::abs(p[0] - tr) + std::abs(p[1] - tg) + std::abs(p[2] - tb) < 36;
  };
  uint8_t own[3] = {static_cast<uint8_t>(tr), static_cast<uint8_t>(tg), static_cast<uint8_t>(tb)};
  const float textLum = Luminance(own);
  TextContrast out;
  std::vector<float> ratios;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (!isGlyph(x, y)) continue;
      ++out.glyphPixels;
      const int around[4][2] = {{x + 3, y}, {x - 3, y}, {x, y + 3}, {x, y - 3}};
      for (const auto& q : around) {
        if (q[0] < x0 || q[0] > x1 || q[1] < y0 || q[1] > y1 || isGlyph(q[0], q[1])) continue;
        ratios.push_back(Contrast(textLum, Luminance(img.At(q[0], q[1]))));
      }
    }
  if (ratios.empty()) return out;
  std::sort(ratios.begin(), ratios.end());
  // The middle value: the blend pixels along the letters' own edges do not count against it,
  // while a background that is too close to the text fills most of the ring and does.
  out.ratio = ratios[ratios.size() / 2];
  return out;
}

class GameLook : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("jellyrun_look_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::DataFolder::Set(dir_.string());
    engine::Random::Seed(4);
    scene_.screen.width = 540;
    scene_.screen.height = 960;
    scene_.screen.SetResolution(540, 960);
  }
  void TearDown() override {
    runner_.reset();
    engine::DataFolder::Set("");
    fs::remove_all(dir_);
  }

  void Open() {
    game_ = BuildGameScene(scene_, Tuning{});
    AttachGameFeedback(scene_, game_);
    engine::AppOptions options;
    options.headless = true;
    options.fixedFrameTime = true;
    runner_ = std::make_unique<engine::AppRunner>(scene_, options);
    runner_->rendererReady.Add([this](engine::Renderer& r) { scene_.GetSystem<engine::UiSystem>()->AttachTo(r); });
    ASSERT_TRUE(runner_->Open()) << runner_->Error();
  }
  void RunFor(double seconds) {
    const long frames = std::lround(seconds * 60.0);
    for (long i = 0; i < frames; ++i) ASSERT_TRUE(runner_->Frame()) << runner_->Error();
  }
  void Tap(engine::Vec2 p) {
    scene_.input.QueuePointer({engine::PointerPhase::Down, p, 0});
    scene_.input.QueuePointer({engine::PointerPhase::Up, p, 0});
  }

  // Every text a player can see now (under `under`, when given: what an overlay covers is
  // not read), measured; returns how many were.
  int ExpectReadableTexts(const char* state, const engine::GameObject* under = nullptr) {
    const engine::PixelImage img = runner_->renderer()->ReadWindow();
    // JELLYRUN_LOOK_DIR keeps each measured frame as a picture, to look at by eye.
    if (const char* keep = std::getenv("JELLYRUN_LOOK_DIR"))
      runner_->renderer()->SaveScreenshot(std::string(keep) + "/" + state + ".png");
    int seen = 0;
    for (const auto& object : scene_.Objects()) {
      if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
      if (under && !object->transform().IsChildOf(&under->transform())) continue;
      const auto* text = object->GetComponent<engine::Text>();
      if (!text || text->text.empty() || text->EffectiveColor().a < 0.99f) continue;
      const TextContrast c = Measure(img, *text);
      EXPECT_GT(c.glyphPixels, 15) << state << ": \"" << text->text << "\" not found on screen";
      EXPECT_GE(c.ratio, 4.5f) << state << ": \"" << text->text << "\" at " << c.ratio << ":1";
      ++seen;
    }
    return seen;
  }

  fs::path dir_;
  engine::Scene scene_;
  GameScene game_;
  std::unique_ptr<engine::AppRunner> runner_;
};

TEST_F(GameLook, EveryTextReadsAtFourAndAHalfToOneInEveryState) {
  Open();
  RunFor(1.5);
  EXPECT_GE(ExpectReadableTexts("waiting"), 3);  // level, tap to play, steering hint
  Tap({270.f, 400.f});
  RunFor(4.0);
  ASSERT_TRUE(game_.gameLogic->isGame);
  EXPECT_GE(ExpectReadableTexts("running"), 3);  // level and the two counters

  game_.hudStatus->Pause();
  const float at = game_.player->followPoint.distance;
  RunFor(0.5);
  EXPECT_FLOAT_EQ(game_.player->followPoint.distance, at) << "the run goes on while paused";
  EXPECT_GE(ExpectReadableTexts("paused", game_.hud->pausePanel), 3);  // title, resume, restart
  game_.hudStatus->Resume();
  RunFor(0.2);
  EXPECT_GT(game_.player->followPoint.distance, at);

  game_.player->onEndLevel.Invoke(true);
  RunFor(1.5);  // the stars lit and the coins counted
  EXPECT_NE(game_.hud->successStats->text.find("Gates passed"), std::string::npos);
  EXPECT_GE(ExpectReadableTexts("success card", &game_.hud->successStats->transform().Parent()->gameObject()), 4);
  game_.player->onEndLevel.Invoke(false);
  RunFor(0.6);
  EXPECT_GE(ExpectReadableTexts("failure card", &game_.hud->failureStats->transform().Parent()->gameObject()), 4);
}

// The shop over the start screen: every name, price and caption reads on its card.
TEST_F(GameLook, TheShopReadsOnTheStartScreen) {
  Open();
  RunFor(1.0);
  SaveSystem::ins->save.money = 130;
  game_.shop->Open();
  game_.shop->Choose(1);  // bought: its row shows it is worn
  RunFor(0.3);
  EXPECT_GE(ExpectReadableTexts("shop", game_.shop->ui.panel), 14);  // title, wallet, 6 rows of two, done
}

// Restart from the pause overlay: the level ends for the analytics, a fresh road of the same
// number is built, and the next touch starts it.
TEST_F(GameLook, RestartFromThePauseOverlayBuildsTheSameLevelAgain) {
  Open();
  RunFor(1.0);
  Tap({270.f, 400.f});
  RunFor(2.0);
  const int level = game_.gameLogic->Level();
  // Touches, as a player gives them: the pause button, then the overlay's restart.
  auto centre = [](const engine::Button* b) {
    return b->gameObject().GetComponent<engine::RectTransform>()->Rect().Center();
  };
  Tap(centre(game_.hud->pauseButton));
  RunFor(0.1);
  ASSERT_TRUE(game_.hudStatus->IsPaused());
  EXPECT_FALSE(game_.player->IsDown()) << "the pause touch steered the blob";
  Tap(centre(game_.hud->restartButton));
  RunFor(1.5);
  EXPECT_FALSE(game_.hudStatus->IsPaused());
  EXPECT_FALSE(game_.gameLogic->isGame);
  EXPECT_FALSE(game_.gameLogic->IsOne());
  EXPECT_EQ(game_.gameLogic->Level(), level);
  EXPECT_FLOAT_EQ(game_.player->followPoint.distance, 0.f);
}

// What a player sees of the menu and the hints: "Tap to play" drawn, and at most one of the
// two steering hints.
struct MenuLook {
  bool tapShown = false;
  int hintsShown = 0;
};

// A level's start shows one hint. Restart from the pause card during a jelly stretch (its
// hint up): the new level starts as any level does, with "Tap to play" and the one blob hint, and the jelly hint stays
// off through the next blob stretch.
TEST_F(GameLook, RestartDuringAJellyStretchResetsTheHintsAndTheMenu) {
  Open();
  auto look = [this] {
    MenuLook m;
    const engine::GameObject* tap = game_.hud->tapToPlay;
    const auto* label = tap->GetComponent<engine::Text>();
    m.tapShown = tap->ActiveInHierarchy() && label->EffectiveColor().a > 0.9f;
    for (const engine::Animator* hint : {game_.hud->tutorialBlob, game_.hud->tutorialJelly}) {
      const auto* text = hint->gameObject().GetComponent<engine::Text>();
      if (hint->gameObject().ActiveInHierarchy() && text->EffectiveColor().a > 0.1f) ++m.hintsShown;
    }
    return m;
  };
  // From the first frames on: the jelly hint does not fade out over the blob hint.
  RunFor(0.05);
  EXPECT_EQ(look().hintsShown, 1) << "both hints at the start of a level";
  RunFor(1.0);
  const MenuLook fresh = look();
  EXPECT_TRUE(fresh.tapShown);
  EXPECT_EQ(fresh.hintsShown, 1);

  Tap({270.f, 400.f});
  RunFor(1.0);
  // The blob meets the first mode-switch marker: jelly mode and its hint.
  engine::Collider* marker = nullptr;
  for (const auto& object : scene_.Objects())
    if (!object->IsDestroyed() && object->CompareTag("ReSkin") && !marker)
      marker = object->GetComponent<engine::Collider>();
  ASSERT_NE(marker, nullptr);
  game_.player->OnTriggerEnter(*marker);
  RunFor(1.0);
  ASSERT_EQ(game_.player->skinId, 1);
  ASSERT_TRUE(game_.hud->tutorialJelly->GetBool("isActive"));

  auto centre = [](const engine::Button* b) {
    return b->gameObject().GetComponent<engine::RectTransform>()->Rect().Center();
  };
  Tap(centre(game_.hud->pauseButton));
  RunFor(0.1);
  Tap(centre(game_.hud->restartButton));
  RunFor(2.0);
  const MenuLook restarted = look();
  EXPECT_TRUE(restarted.tapShown) << "no \"Tap to play\" after a restart";
  EXPECT_EQ(restarted.hintsShown, 1) << "hints over each other after a restart";
  EXPECT_FALSE(game_.hud->tutorialJelly->GetBool("isActive"));
  EXPECT_TRUE(game_.hud->tutorialBlob->GetBool("isActive"));

  // Played again, the blob stretch shows no jelly hint.
  Tap({270.f, 400.f});
  RunFor(1.0);
  EXPECT_FALSE(game_.hud->tutorialJelly->GetBool("isActive"));
  EXPECT_LE(look().hintsShown, 1);
}

// A gate's preview seen head-on, fit and miss, with the colours turned to grey: the miss
// carries a dark mark that the fit lacks.
TEST_F(GameLook, GatePreviewMissShowsWithoutColour) {
  engine::Scene& s = scene_;
  engine::GameObject* cam = s.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<engine::Camera>()->fieldOfView = 50.f;
  cam->transform().SetPosition({0.f, 1.f, -4.f});
  s.AddSystem(std::make_unique<engine::AnimatorSystem>());
  EnemyFrame* gate = content::MakeGateTemplate(Tuning{})(s);
  gate->SetValues(0.4f, 1.f, 1.f);
  gate->cubeAnim->SetBool("isActive", true);
  engine::AppOptions options;
  options.headless = true;
  options.fixedFrameTime = true;
  runner_ = std::make_unique<engine::AppRunner>(s, options);
  ASSERT_TRUE(runner_->Open()) << runner_->Error();

  auto darkPixels = [&](float ratio) {
    gate->SetCubeValues(0.8f, ratio);
    RunFor(0.1);
    const engine::PixelImage img = runner_->renderer()->ReadWindow();
    const engine::Vec3 centre = cam->GetComponent<engine::Camera>()->WorldToScreenPoint({0.f, 0.5f, 0.f});
    int dark = 0;
    for (int y = static_cast<int>(centre.y) - 40; y <= static_cast<int>(centre.y) + 40; ++y)
      for (int x = static_cast<int>(centre.x) - 40; x <= static_cast<int>(centre.x) + 40; ++x) {
        const uint8_t* p = img.At(x, y);
        const float grey = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        dark += grey < 70.f ? 1 : 0;
      }
    return dark;
  };
  const int fit = darkPixels(1.f);
  const int miss = darkPixels(2.f);
  EXPECT_EQ(gate->cubeAnim->GetFloat("isTry"), 1.f);
  EXPECT_LT(fit, 20);
  EXPECT_GT(miss, 200);
}

}  // namespace

// After a hit the blob's rim glows gold for as long as further hits cost nothing, then it is
// as it was.
TEST_F(GameLook, TheGraceTimeGlowsOnTheBlob) {
  Open();
  scene_.CreateObject("Passive")->AddComponent<PassivePlayer>()->game = &game_;
  RunFor(1.0);
  const engine::Material& surface = *game_.player->playerMat;
  const engine::Color rest = surface.GetColor("_RimColor");
  for (int frame = 0; frame < 60 * 20 && !game_.player->InGrace(); ++frame) ASSERT_TRUE(runner_->Frame());
  ASSERT_TRUE(game_.player->InGrace()) << "the passive blob was never hit";
  ASSERT_TRUE(runner_->Frame());
  if (const char* keep = std::getenv("JELLYRUN_LOOK_DIR"))
    runner_->renderer()->SaveScreenshot(std::string(keep) + "/grace.png");
  const engine::Color glow = surface.GetColor("_RimColor");
  EXPECT_LT(glow.b, rest.b - 0.3f) << "the rim is not gold during the grace time";
  for (int frame = 0; frame < 120 && game_.player->InGrace(); ++frame) ASSERT_TRUE(runner_->Frame());
  ASSERT_TRUE(runner_->Frame());
  if (!game_.player->InGrace()) EXPECT_FLOAT_EQ(surface.GetColor("_RimColor").b, rest.b);
}
