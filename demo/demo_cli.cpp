/*
 * Takes a demo program from command line to exit code: parse the options, build the scene, add the
 * scripted pilot if asked, then run the frame loop and print a summary. The order matters, since
 * the program's build callback supplies the vertex reader and may set the status line, both used
 * later.
 */
#include "demo/demo_cli.h"

#include <cstdio>
#include <limits>

#include <CLI/CLI.hpp>

#include "demo/demo_hud.h"
#include "engine/audio/audio_device.h"
#include "engine/core/cli_checks.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

namespace {
constexpr int kUsage = 2;
constexpr int kDefaultHeadlessFrames = 120;
}  // namespace

int RunDemoProgram(DemoProgram& program, int argc, char** argv) {
  engine::AppOptions app;
  app.title = program.name;
  app.width = 960;
  app.height = 600;
  bool demo = false;
  double at = 0.0;
  long long seed = 1;
  CLI::App cli{program.description, program.name};
  cli.add_flag("--headless", app.headless, "run without a window (offscreen rendering)");
  cli.add_flag("--demo", demo, "walk, turn and fire on a script instead of taking the keys and mouse");
  cli.add_option("--frames", app.maxFrames, "stop after this many frames")->check(CLI::NonNegativeNumber);
  auto* shot =
      cli.add_option("--screenshot", app.screenshotPath, "save a PNG of the frame at game time --at, then stop");
  cli.add_option("--at", at, "game time of the screenshot in seconds")
      ->check(engine::cli::FiniteRange(0, engine::kLatestScreenshotAt))
      ->needs(shot);
  cli.add_option("--width", app.width, "window width in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--height", app.height, "window height in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--seed", seed, "seed of the random source (particle directions)")
      ->check(engine::cli::WholeRange(0, std::numeric_limits<long long>::max()));
  cli.footer("Keys in the window: " + program.keys + "    F11 or Alt+Enter: whole screen");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The library prints the help or the error text itself. Help yields 0 and stays 0; every other
    // parse failure is folded into the one usage code.
    const int code = cli.exit(e);
    return code == 0 ? 0 : kUsage;
  }
  app.screenshotAt = at;
  app.fixedFrameTime = app.headless;
  // Seeded before the scene is built, so random draws made during the build also follow --seed.
  engine::Random::Seed(static_cast<uint64_t>(seed));
  if (app.headless) engine::AudioDevice::Instance().Mute("headless run");

  engine::Scene scene;
  scene.screen.width = app.width;
  scene.screen.height = app.height;
  scene.screen.SetResolution(app.width, app.height);
  const std::function<size_t()> vertices = program.build(scene);
  const size_t startVertices = vertices();

  DemoScript script;
  if (demo) {
    script = program.script();
    scene.CreateObject("DemoPilot")->AddComponent<DemoPilot>()->script = script;
  }
  const bool bounded = app.maxFrames > 0 || !app.screenshotPath.empty();
  // A headless run has no window to close, so without a frame limit or screenshot it gets a limit
  // here, before the runner receives the options. A 7 s script at 0.25 s a frame would give 28 + 1
  // = 29 frames.
  if (app.headless && !bounded)
    app.maxFrames = demo ? static_cast<int>(script.length / app.frameSeconds) + 1 : kDefaultHeadlessFrames;

  engine::AppRunner runner(scene, app);
  auto* hud = scene.CreateObject("Hud")->AddComponent<DemoHud>();
  hud->keys = program.keys;
  hud->status = program.status;
  hud->onQuit = [&runner] { runner.RequestStop(); };
  // The UI system is looked up without a null check, so the program's build must have added one to
  // the scene.
  runner.rendererReady.Add(
      [&scene](engine::Renderer& renderer) { scene.GetSystem<engine::UiSystem>()->AttachTo(renderer); });
  const int code = runner.Run();
  if (code == 0)
    std::printf("%s: ran %ld frames, game time %.2f s; surface vertices %zu at the start, %zu at the end\n",
                program.name.c_str(), runner.FramesRun(), scene.time.time, startVertices, vertices());
  return code;
}
