// The game's page: the same scene as the desktop program, one frame per animation frame of
// the browser. The data folder is kept in IndexedDB and read before the first frame; the
// page's options come from its address (see web/index.html).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/content/hud.h"
#include "app/game_options.h"
#include "app/scene/autopilot.h"
#include "app/scene/game_scene.h"
#include "app/scene/player_settings.h"
#include "app/tuning.h"
#include "engine/audio/audio_device.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/web/pixel_ratio.h"
#include "engine/platform/web/web_haptics.h"
#include "engine/platform/web/web_storage.h"
#include "engine/render/app_runner.h"
#include "engine/platform/data_folder.h"
#include "engine/services/file_io.h"
#include "engine/services/services.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/game_logic.h"
#include "metaball/core/metaball_builder.h"
#include "player/player.h"
#include "tools/ball_list.h"
#include "tools/mesh_fingerprint.h"

namespace {

// The folder a desktop run uses for HOME=/home/web_user, the home of emscripten's file system.
constexpr const char* kDataFolder = "/home/web_user/.local/share/jellyrun";

struct Page {
  engine::Scene scene;
  GameScene game;
  std::unique_ptr<engine::AppRunner> runner;
  Autopilot* coach = nullptr;
  float coachStep = 0.f;  // the autopilot's own finger step per frame
};

Page* page = nullptr;
bool fixedStep = false;
GameOptions gameOptions;

// clang-format off
EM_JS(void, ReportToPage, (const char* message), {
  var text = UTF8ToString(message);
  console.error("Jelly Run: " + text);
  if (typeof Module.jellyrunFailed === "function") Module.jellyrunFailed(text);
});
// clang-format on

// The autopilot's finger goes to the page's Module.jellyrunCoachSink (the browser test's),
// which turns each move into a touch event on the canvas.
// clang-format off
EM_JS(void, HandTouchToPage, (int phase, double x, double y), {
  if (typeof Module.jellyrunCoachSink === "function") Module.jellyrunCoachSink(phase, x, y);
});
// clang-format on

// The page keeps its splash up until the game has drawn a frame.
// clang-format off
EM_JS(void, FirstFrameToPage, (), {
  if (typeof Module.jellyrunFirstFrame === "function") Module.jellyrunFirstFrame();
});
// clang-format on

// Wakes the audio output's context of the browser (made suspended outside a touch), and
// plays one silent sample through it: some phones let sound start only that way, inside the
// handler of a touch's end. True once it runs.
// clang-format off
EM_JS(int, ResumeAudioContexts, (), {
  if (typeof AL === "undefined" || !AL.currentCtx || !AL.currentCtx.audioCtx) return 0;
  var ctx = AL.currentCtx.audioCtx;
  if (ctx.state !== "running") {
    ctx.resume();
    var silence = ctx.createBufferSource();
    silence.buffer = ctx.createBuffer(1, 1, 22050);
    silence.connect(ctx.destination);
    silence.start(0);
  }
  return ctx.state === "running" ? 1 : 0;
});
// clang-format on

// The rectangles (framebuffer pixels) of the buttons shown now that do something when pressed.
std::vector<engine::PixelRect> TouchTargets() {
  std::vector<engine::PixelRect> out;
  if (!page) return out;
  for (const auto& object : page->scene.Objects()) {
    if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
    const auto* button = object->GetComponent<engine::Button>();
    if (!button || !button->interactable || button->onClick.Empty()) continue;
    out.push_back(object->GetComponent<engine::RectTransform>()->Rect());
  }
  return out;
}

void Frame() {
  // The autopilot's finger step is per frame; on a slow machine it gets the step a finger
  // would cover in the time one frame takes, so it is not slower than a hand.
  if (page->coach)
    page->coach->maxFingerStep = page->coachStep * std::max(1.f, page->scene.time.unscaledDeltaTime * 60.f);
  if (page->runner->Frame()) {
    if (page->runner->FramesRun() == 1) FirstFrameToPage();
    return;
  }
  emscripten_cancel_main_loop();
  if (!page->runner->Error().empty()) ReportToPage(page->runner->Error().c_str());
}

void Start(bool persistent) {
  engine::DataFolder::Set(kDataFolder);
  if (persistent) engine::SetFileWrittenHook(engine::PersistFolder);
  engine::Services::Get().SetHaptics(
      std::make_unique<SwitchedHaptics>(std::make_unique<engine::WebHaptics>(), VibrationOn));

  page = new Page;
  engine::Scene& scene = page->scene;
  // The screen is the canvas's backing store in pixels; the scene derives its render resolution from
  // it when it is built, as the desktop program does from its window size.
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const double ratio = engine::BackingPixelRatio();
  scene.screen.width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
  scene.screen.height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
  scene.screen.SetResolution(scene.screen.width, scene.screen.height);
  try {
    page->game = BuildGameScene(scene, Tuning{});
    AttachGameFeedback(scene, page->game);
    page->game.hud->fpsText->gameObject().SetActive(gameOptions.showFps);
    // The system's wish for less motion holds for the session.
    page->game.settings->systemReducedMotion =
        emscripten_run_script_int(
            "window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0") != 0;
  } catch (const engine::Error& e) {
    ReportToPage(e.what());
    return;
  }
  engine::AppOptions options;
  options.fixedFrameTime = fixedStep;
  options.width = scene.screen.width;
  options.height = scene.screen.height;
  page->runner = std::make_unique<engine::AppRunner>(scene, options);
  page->runner->rendererReady.Add(
      [&scene](engine::Renderer& renderer) { scene.GetSystem<engine::UiSystem>()->AttachTo(renderer); });
  page->runner->focusChanged.Add([](bool focused) { engine::OnWindowFocusChanged(focused); });
  if (!page->runner->Open()) {
    ReportToPage(page->runner->Error().c_str());
    return;
  }
  // 0 frames per second: the browser's animation frames set the pace.
  emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace

// What a browser test reads of the game, and its switch for the autopilot's finger.
extern "C" {

EMSCRIPTEN_KEEPALIVE long jellyrun_frames() { return page && page->runner ? page->runner->FramesRun() : 0; }

EMSCRIPTEN_KEEPALIVE int jellyrun_level() { return page && page->game.gameLogic ? page->game.gameLogic->Level() : 0; }

// Scaled game time in seconds (it stands still while the game is paused).
EMSCRIPTEN_KEEPALIVE double jellyrun_game_time() { return page ? page->scene.time.time : 0.0; }

// 0 waiting for the first touch, 1 playing, 2 a success panel, 3 a failure panel, 4 paused.
EMSCRIPTEN_KEEPALIVE int jellyrun_state() {
  if (!page || !page->game.gameLogic) return -1;
  const GameLogic& logic = *page->game.gameLogic;
  if (logic.isGame) {
    const engine::GameObject* pause = page->game.hud ? page->game.hud->pausePanel : nullptr;
    return pause && pause->ActiveInHierarchy() ? 4 : 1;
  }
  if (logic.IsOne()) return logic.LastResult() ? 2 : 3;
  return 0;
}

// The centre of a shown button in CSS pixels of the canvas (axis 0 x, 1 y), or -1: which 0
// is the result panel's continue button, 1 the pause overlay's resume button, 2 the pause
// button, 3 the pause overlay's restart button.
EMSCRIPTEN_KEEPALIVE double jellyrun_button_point(int which, int axis) {
  if (!page || !page->game.hud || which < 0 || which > 3) return -1;
  const content::Hud& hud = *page->game.hud;
  const std::vector<std::vector<engine::Button*>> choices = {
      {hud.successContinue, hud.failureContinue}, {hud.resumeButton}, {hud.pauseButton}, {hud.restartButton}};
  const std::vector<engine::Button*>& buttons = choices[static_cast<size_t>(which)];
  for (engine::Button* button : buttons) {
    if (!button || !button->gameObject().ActiveInHierarchy()) continue;
    const engine::Vec2 c = button->gameObject().GetComponent<engine::RectTransform>()->Rect().Center();
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    const engine::Screen& s = page->scene.screen;
    return axis == 0 ? c.x / s.width * w : (s.height - c.y) / s.height * h;
  }
  return -1;
}

// What the HUD shows of its menu and hints, as bits: 1 "Tap to play", 2 the blob hint,
// 4 the jelly hint, 8 a notice; and 16 while the blob is in jelly mode.
EMSCRIPTEN_KEEPALIVE int jellyrun_hud_look() {
  if (!page || !page->game.hud || !page->game.player) return 0;
  const content::Hud& hud = *page->game.hud;
  auto seen = [](const engine::GameObject& go) {
    const auto* graphic = go.GetComponent<engine::Text>();
    return go.ActiveInHierarchy() && graphic && graphic->EffectiveColor().a > 0.1f;
  };
  int look = 0;
  if (seen(*hud.tapToPlay)) look |= 1;
  if (seen(hud.tutorialBlob->gameObject())) look |= 2;
  if (seen(hud.tutorialJelly->gameObject())) look |= 4;
  if (seen(hud.noticeText->gameObject())) look |= 8;
  if (page->game.player->skinId == 1) look |= 16;
  return look;
}

// Opens the sound output, or wakes it: the page calls it from the end of a touch, a click or
// a key, where browsers let sound start. 1 once sound can play.
EMSCRIPTEN_KEEPALIVE int jellyrun_wake_audio() {
  if (!engine::AudioDevice::Instance().Open()) return 0;
  return ResumeAudioContexts();
}

// The buttons a finger can press now, in CSS pixels of the canvas: how many, and of button
// `i` its left, top, width or height (`k` 0 to 3).
EMSCRIPTEN_KEEPALIVE int jellyrun_target_count() { return static_cast<int>(TouchTargets().size()); }

EMSCRIPTEN_KEEPALIVE double jellyrun_target(int i, int k) {
  const std::vector<engine::PixelRect> targets = TouchTargets();
  if (i < 0 || i >= static_cast<int>(targets.size()) || k < 0 || k > 3) return -1;
  double w = 0, h = 0;
  emscripten_get_element_css_size("#canvas", &w, &h);
  const engine::Screen& s = page->scene.screen;
  const engine::PixelRect& r = targets[static_cast<size_t>(i)];
  const double sx = w / s.width, sy = h / s.height;
  const double values[4] = {r.min.x * sx, (s.height - r.Max().y) * sy, r.size.x * sx, r.size.y * sy};
  return values[k];
}

// The fingerprint of the metaball mesh that jelly-mesh builds from `ballList` (its JSON ball
// list) with its default options, built here by the page's own code: the browser test checks
// that it is the native build's. An unreadable list or a refused build gives "error: ...".
EMSCRIPTEN_KEEPALIVE const char* jellyrun_mesh_fingerprint(const char* ballList) {
  static std::string answer;
  try {
    MetaballCellCluster cluster;
    const BallList list = ReadBallList(ballList ? ballList : "", "ball list", cluster);
    std::shared_ptr<engine::Mesh> mesh;
    const auto refusal = MetaballBuilder::Instance().CreateMesh(
        cluster, list.threshold.value_or(0.15f), list.cellSize.value_or(0.2f), engine::Vec3{1.f, 0.f, 0.f},
        engine::Vec3{0.f, 1.f, 0.f}, engine::Vec3{0.f}, mesh, false, std::nullopt, false, 0.2f, true);
    answer = refusal ? "error: " + *refusal : MeshFingerprint(*mesh, true);
  } catch (const engine::Error& e) {
    answer = std::string("error: ") + e.what();
  }
  return answer.c_str();
}

// On: the autopilot plays, and its finger's events go to the page (in CSS pixels of the
// canvas, phase 0 down, 1 drag, 2 up) to come back as touch events. Off: it lifts the
// finger and goes.
EMSCRIPTEN_KEEPALIVE void jellyrun_coach(int on) {
  if (!page) return;
  if (on && !page->coach) {
    page->coach = page->scene.CreateObject("Coach")->AddComponent<Autopilot>();
    page->coach->game = &page->game;
    page->coachStep = page->coach->maxFingerStep;
    page->coach->emit = [](const engine::PointerEvent& e) {
      double w = 0, h = 0;
      emscripten_get_element_css_size("#canvas", &w, &h);
      const engine::Screen& s = page->scene.screen;
      HandTouchToPage(static_cast<int>(e.phase), e.position.x / s.width * w, (s.height - e.position.y) / s.height * h);
    };
  } else if (!on && page->coach) {
    page->coach->Release();
    page->scene.Destroy(&page->coach->gameObject());
    page->coach = nullptr;
  }
}

}  // extern "C"

int main(int argc, char** argv) {
  CLI::App cli{"Jelly Run in a browser"};
  AddGameOptions(cli, gameOptions);
  cli.add_flag("--fixed-step", fixedStep, "advance the game by 1/60 s every frame, however long a frame takes");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    ReportToPage((std::string("bad page option: ") + e.what()).c_str());
    return 0;
  }
  SeedFromOptions(gameOptions);
  engine::MountPersistentFolder(kDataFolder, Start);
  return 0;
}
