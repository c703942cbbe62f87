// The headless app loop: fixed frame time, scripted pointer events, screenshots, failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "engine/render/app_runner.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/platform/window.h"

namespace {

namespace fs = std::filesystem;

// Takes the scene's pointer events in the input phase and stamps them with the scene time at that
// moment, which lets a test work out the delivering frame.
struct PointerLog : engine::SceneSystem {
  struct Seen {
    engine::PointerPhase phase;
    engine::Vec2 position;
    double frameTime;
  };
  std::vector<Seen> seen;
  void OnInput(engine::Scene& scene) override {
    for (const auto& e : scene.input.TakePointerEvents()) seen.push_back({e.phase, e.position, scene.time.time});
  }
};

// The three camera colours are the same blue, so a background pixel reads blue wherever it lies in
// the sky, and the unlit material keeps the box red with no light in the scene. The box sits 3
// units ahead of a camera left in its default pose, covering the centre pixel but not the corner.
void BuildScene(engine::Scene& scene) {
  auto* cam = scene.CreateObject("cam")->AddComponent<engine::Camera>();
  cam->backgroundColor = cam->skyTopColor = cam->skyBottomColor = {0.f, 0.f, 1.f, 1.f};
  engine::GameObject* box = scene.CreateObject("box");
  box->AddComponent<engine::MeshFilter>()->mesh = engine::MakeBox();
  box->AddComponent<engine::MeshRenderer>()->material() = engine::Material("unlit");
  box->GetComponent<engine::MeshRenderer>()->material().color = {1.f, 0.f, 0.f, 1.f};
  box->transform().SetPosition({0.f, 0.f, 3.f});
}

// Named after the process too, so that two test runs side by side do not share the file.
fs::path TempPng(const char* name) {
  return fs::temp_directory_path() / ("jellyrun_" + std::to_string(getpid()) + "_" + name + ".png");
}

TEST(AppRunner, HeadlessScreenshotAtGameTime) {
  const fs::path png = TempPng("at");
  // A file left over under the same name could satisfy the load below even if this run wrote
  // nothing.
  fs::remove(png);
  engine::Scene scene;
  BuildScene(scene);
  engine::AppOptions options;
  options.headless = true;
  options.width = 120;
  options.height = 200;
  options.screenshotPath = png.string();
  options.screenshotAt = 0.5;
  engine::AppRunner runner(scene, options);
  ASSERT_EQ(runner.Run(), 0) << runner.Error();
  EXPECT_TRUE(runner.ScreenshotTaken());
  // No frame time is set, so frames last the default 1/60 s and 0.5 s of game time takes 30 of
  // them.
  EXPECT_EQ(runner.FramesRun(), 30);  // the run stops at the screenshot
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 200);
  // The load asked for 4 channels, so a pixel takes 4 bytes whatever the file holds. Row 100,
  // column 60 of a 120-wide image is pixel 12060, byte offset 48240; within a pixel, byte 0 is red
  // and byte 2 is blue.
  const unsigned char* centre = pixels + ((h / 2) * w + w / 2) * 4;
  const unsigned char* corner = pixels;
  EXPECT_GT(centre[0], 250);
  EXPECT_LT(centre[2], 5);
  EXPECT_LT(corner[0], 5);
  EXPECT_GT(corner[2], 250);
  stbi_image_free(pixels);
  fs::remove(png);
}

TEST(AppRunner, NoRenderRunsTheFrameLoopWithoutARenderer) {
  engine::Scene scene;
  BuildScene(scene);
  auto* log = scene.AddSystem(std::make_unique<PointerLog>());
  engine::AppOptions options;
  options.headless = true;
  options.noRender = true;
  options.width = 300;
  options.height = 500;
  options.maxFrames = 20;
  // Input must reach the systems even with no renderer. The event at 0.1 s falls well inside the
  // run of 20 frames, about 0.33 s.
  options.pointerScript = {{0.1, engine::PointerPhase::Down, {5.f, 6.f}}};
  engine::AppRunner runner(scene, options);
  bool ready = false;
  runner.rendererReady.Add([&ready](engine::Renderer&) { ready = true; });
  ASSERT_EQ(runner.Run(), 0) << runner.Error();
  EXPECT_EQ(runner.FramesRun(), 20);
  EXPECT_NEAR(scene.time.time, 20.0 / 60.0, 1e-5);
  EXPECT_EQ(runner.renderer(), nullptr);
  EXPECT_EQ(scene.GetSystem<engine::Renderer>(), nullptr);
  EXPECT_FALSE(ready);
  EXPECT_EQ(scene.screen.width, 300);
  EXPECT_EQ(scene.screen.height, 500);
  ASSERT_EQ(log->seen.size(), 1u);
  EXPECT_EQ(log->seen[0].phase, engine::PointerPhase::Down);
}

TEST(AppRunner, NoRenderRefusesAWindowAndAScreenshot) {
  struct Case {
    bool headless;
    std::string screenshot;
    const char* message;
  };
  // Each row breaks one rule: the first turns rendering off without headless, the second is
  // headless but names a screenshot. The error must contain the matching word, so the user learns
  // which option clashes.
  const Case cases[] = {{false, "", "headless"}, {true, TempPng("never").string(), "screenshot"}};
  for (const Case& c : cases) {
    engine::Scene scene;
    engine::AppOptions options;
    options.headless = c.headless;
    options.noRender = true;
    options.screenshotPath = c.screenshot;
    engine::AppRunner runner(scene, options);
    EXPECT_FALSE(runner.Open());
    EXPECT_NE(runner.Error().find(c.message), std::string::npos) << runner.Error();
    EXPECT_FALSE(runner.Frame());
    EXPECT_EQ(runner.FramesRun(), 0);
  }
}

TEST(AppRunner, ScriptedPointerEventsArriveOnTime) {
  engine::Scene scene;
  BuildScene(scene);
  auto* log = scene.AddSystem(std::make_unique<PointerLog>());
  engine::AppOptions options;
  options.headless = true;
  options.maxFrames = 40;
  options.frameSeconds = 0.05f;
  // The script is listed out of time order while the checks expect Down, Drag, Up, so delivery
  // must follow the times and not the list.
  options.pointerScript = {{0.5, engine::PointerPhase::Up, {10.f, 20.f}},
                           {0.0, engine::PointerPhase::Down, {10.f, 10.f}},
                           {0.25, engine::PointerPhase::Drag, {10.f, 15.f}}};
  engine::AppRunner runner(scene, options);
  ASSERT_EQ(runner.Run(), 0) << runner.Error();
  EXPECT_EQ(runner.FramesRun(), 40);
  ASSERT_EQ(log->seen.size(), 3u);
  const engine::PointerPhase phases[] = {engine::PointerPhase::Down, engine::PointerPhase::Drag,
                                         engine::PointerPhase::Up};
  const double times[] = {0.0, 0.25, 0.5};
  // Scene time already includes the current step when input is read, so subtracting 0.05 gives the
  // frame's start. The Drag at 0.25 s belongs to the frame that starts at 0.25 and is stamped
  // 0.30; the 1e-6 absorbs rounding.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log->seen[i].phase, phases[i]);
    // Delivered in the first frame that starts at or after the scripted time.
    EXPECT_GE(log->seen[i].frameTime - 0.05 + 1e-6, times[i]);
    EXPECT_LT(log->seen[i].frameTime - 0.05, times[i] + 0.05);
  }
  EXPECT_EQ(log->seen[2].position, engine::Vec2(10.f, 20.f));
}

TEST(AppRunner, FailuresAreReportedWithANonZeroExit) {
  struct Case {
    const char* what;
    std::string path;
    double at;
    int maxFrames;
  };
  // The second row runs 10 frames of 1/60 s, about 0.17 s, so its screenshot at 5 s never comes
  // due and the run must count as failed.
  const Case cases[] = {
      {"unwritable screenshot", "/nonexistent-dir/x.png", 0.1, 0},
      {"run ends before the screenshot time", TempPng("late").string(), 5.0, 10},
  };
  for (const Case& c : cases) {
    engine::Scene scene;
    BuildScene(scene);
    engine::AppOptions options;
    options.headless = true;
    options.screenshotPath = c.path;
    options.screenshotAt = c.at;
    options.maxFrames = c.maxFrames;
    engine::AppRunner runner(scene, options);
    // Capture wraps Run alone, so messages from the expectations below still reach the terminal.
    testing::internal::CaptureStderr();
    const int code = runner.Run();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_NE(err.find("jellyrun: "), std::string::npos) << c.what << ": " << err;
    EXPECT_FALSE(fs::exists(c.path)) << c.what;
  }
}

TEST(AppRunner, FrameBeforeOpenFails) {
  engine::Scene scene;
  engine::AppRunner runner(scene, engine::AppOptions{});
  EXPECT_FALSE(runner.Frame());
  EXPECT_FALSE(runner.Error().empty());
}

}  // namespace

namespace {

// Cursor positions come top-left, y down, in window units; pointer events are framebuffer
// pixels bottom-left, y up.
TEST(WindowInput, CursorToPointerPixels) {
  struct Case {
    double x, y;
    int ww, wh, fw, fh;
    engine::Vec2 expected;
  };
  const Case cases[] = {
      {0.0, 0.0, 540, 960, 540, 960, {0.f, 960.f}},      // top-left corner
      {540.0, 960.0, 540, 960, 540, 960, {540.f, 0.f}},  // bottom-right corner
      {100.0, 200.0, 540, 960, 540, 960, {100.f, 760.f}},
      {100.0, 200.0, 540, 960, 1080, 1920, {200.f, 1520.f}},  // a display scaled by 2
  };
  // In the scaled row the cursor is doubled before y is flipped: x is 100 * 2 = 200 and y is 1920
  // - 200 * 2 = 1520. Flipping first against the window height would need the result scaled
  // afterwards.
  for (const Case& c : cases) {
    const engine::Vec2 p = engine::WindowToPixels(c.x, c.y, c.ww, c.wh, c.fw, c.fh);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
  }
}

}  // namespace
