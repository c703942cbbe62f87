// The game's program: parses the command line, assembles the scene and runs it in a window
// or headless. `jellyrun save show` is the progress record support command.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

#include <CLI/CLI.hpp>

#include "app/save_command.h"
#include "app/game_options.h"
#include "app/scene/autopilot.h"
#include "app/scene/feedback.h"
#include "app/scene/game_scene.h"
#include "app/scene/human_player.h"
#include "app/scene/start_level.h"
#include "app/scene/blob_shape_meter.h"
#include "app/scene/level_report.h"
#include "app/scene/player_settings.h"
#include "app/scene/run_stats.h"
#include "app/scene/stop_signal.h"
#include "app/tuning.h"
#include "engine/audio/audio_device.h"
#include "engine/core/cli_checks.h"
#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/app_runner.h"
#include "engine/platform/data_folder.h"
#include "engine/services/folder_lock.h"
#include "engine/services/services.h"
#include "engine/ui/ui_system.h"
#include "game/progress_store.h"
#include "game/save_system.h"

namespace {

// The parsed command line. CLI11 writes straight into these fields, and a 0, a false or an empty
// string means the option was not given.
struct Options {
  engine::AppOptions app;
  // Not bound to an option: main sets it after parsing from how often --autoplay was seen, because
  // the bare flag leaves autoplayMode empty.
  bool autoplay = false;
  bool reducedMotion = false;
  // Empty both without --autoplay and with a bare --autoplay, so read it only together with
  // autoplay.
  std::string autoplayMode;
  int startLevel = 0;
  int levels = 0;
  GameOptions game;  // --seed, --show-fps
  std::string dataDir;
  std::string report;
  bool noShapeFigures = false;
  std::string tuning;
  std::string logLevel;
  double at = 0.0;
  double statsEvery = 0.0;
};

// A headless run stops at --frames, --levels or the screenshot, else after this many frames.
constexpr long kDefaultHeadlessFrames = 120;

// Besides parse errors, this also covers a tuning file, data folder or scene build that throws
// engine::Error.
constexpr int kUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  // This has to come before CLI11 sees the words, since the parser below knows no `save`.
  // `--data-dir d save show` counts as a save command too and reaches RunSaveCommand as `save
  // --data-dir d show`.
  if (auto save = SaveCommandWords(std::vector<std::string>(argv + 1, argv + argc)))
    return RunSaveCommand(*save, std::cout, std::cerr);

  Options o;
  CLI::App cli{"Jelly Run: guide a jelly blob along the road, dodge, collect and squeeze through the gates."};
  auto* headless = cli.add_flag("--headless", o.app.headless,
                                "run without a window (offscreen rendering); it stops at --frames, at --levels "
                                "(with --autoplay) or after --screenshot, else after 120 frames");
  cli.add_flag("--reduced-motion", o.reducedMotion,
               "no camera shake, edge glow, speed streaks or popping text for this run (the pause card's switch "
               "keeps it for good)");
  cli.add_flag("--no-render", o.app.noRender, "with --headless: run the scene without drawing and without GL")
      ->needs(headless);
  auto* autoplay = cli.add_option("--autoplay", o.autoplayMode,
                                  "let a player model play through the real input path: the autopilot (default, "
                                  "no value), \"human\" (sees only the screen, reacts late, misjudges a little) or "
                                  "\"passive\" (never steers)")
                       ->expected(0, 1)
                       ->check(CLI::IsMember({"pilot", "human", "passive"}));
  cli.add_option("--level", o.startLevel, "play from this level number (stored in the save)")
      ->check(CLI::Range(1, static_cast<int>(kHighestLevel)));
  cli.add_option("--levels", o.levels, "stop after this many ended levels")->check(CLI::PositiveNumber);
  // Zero is accepted and acts like no limit given: a headless run with only `--frames 0` still
  // gets the default frame count below.
  cli.add_option("--frames", o.app.maxFrames, "stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--stats-every", o.statsEvery, "print a JSON line of memory figures every SECONDS of wall time")
      ->check(engine::cli::FinitePositive());
  AddGameOptions(cli, o.game);
  cli.add_option("--data-dir", o.dataDir,
                 "persistent data folder (save file, analytics log); one game at a time may use a folder")
      ->check(engine::cli::NotBlank());
  auto* reportOption = cli.add_option("--report", o.report, "write a JSON report of every ended level to this file");
  cli.add_flag("--no-shape-figures", o.noShapeFigures,
               "with --report: leave out the blob's shape figures (measuring its mesh every frame takes about "
               "half of a run without rendering)")
      ->needs(reportOption);
  auto* shot =
      cli.add_option("--screenshot", o.app.screenshotPath, "save a PNG of the frame at game time --at, then stop");
  cli.add_option("--at", o.at, "game time of the screenshot in seconds")
      ->check(engine::cli::FiniteRange(0, engine::kLatestScreenshotAt))
      ->needs(shot);
  cli.add_option("--tuning", o.tuning, "JSON file overriding scene values")->check(CLI::ExistingFile);
  cli.add_option("--width", o.app.width, "window width in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--height", o.app.height, "window height in pixels")->check(CLI::Range(64, 8192));
  cli.add_option("--log-level", o.logLevel,
                 std::string("lowest level of the log lines shown: ") + engine::kLogLevelNames +
                     " (default info; also JELLYRUN_LOG_LEVEL)");
  cli.footer(
      "Exit codes: 0 done, 1 a failure while running (such as progress that could not be saved in a headless run, "
      "or another game using the data folder), 2 a refused command line or tuning file.\n"
      "jellyrun save show [--data-dir DIR] prints the saved progress record.\n"
      "Keys in the window: Left/Right or A/D steer across the road, Up/Down or W/S make the jelly taller or "
      "lower (any of them starts a level, as a touch does), Space continues after a result, F11 or Alt+Enter "
      "switches to the whole screen.");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help or the error text. It gives 0 for a help request, and its various
    // error codes are all folded into kUsage.
    const int code = cli.exit(e);
    return code == 0 ? 0 : kUsage;
  }
  o.autoplay = autoplay->count() > 0;
  if (o.app.noRender && !o.app.screenshotPath.empty()) {
    std::fprintf(stderr, "jellyrun: --screenshot needs rendering and cannot be combined with --no-render\n");
    return kUsage;
  }
  // The environment counts only when the option is absent, so the command line wins. A variable
  // set to nothing leaves logLevel empty and the default level in place.
  if (o.logLevel.empty())
    if (const char* env = std::getenv("JELLYRUN_LOG_LEVEL")) o.logLevel = env;
  if (!o.logLevel.empty() && !engine::SetTerminalLogLevel(o.logLevel)) {
    std::fprintf(stderr, "jellyrun: unknown log level \"%s\"; use one of %s\n", o.logLevel.c_str(),
                 engine::kLogLevelNames);
    return kUsage;
  }
  o.app.screenshotAt = o.at;
  // A headless run advances by a fixed step per frame, not by wall time. At 1/60 s a step, the
  // default 120 frames make about 2 s of unscaled time.
  o.app.fixedFrameTime = o.app.headless;
  // `--headless --levels 3` is refused here, while adding `--frames 600` or a screenshot gives the
  // run another end and passes. This must precede the default frame limit below, which looks at
  // the same fields.
  if (o.app.headless && o.levels > 0 && !o.autoplay && o.app.maxFrames == 0 && o.app.screenshotPath.empty()) {
    std::fprintf(stderr,
                 "jellyrun: a headless run with --levels needs --autoplay: nobody taps to start or continue a level, "
                 "so it would never end (or bound it with --frames)\n");
    return kUsage;
  }
  // --levels counts as a bound here because the check above has already refused it where nothing
  // could end a level.
  const bool bounded = o.app.maxFrames > 0 || o.levels > 0 || !o.app.screenshotPath.empty();
  if (o.app.headless && !bounded) {
    o.app.maxFrames = kDefaultHeadlessFrames;
    std::fprintf(stderr,
                 "jellyrun: no --frames, --levels or --screenshot given: the headless run stops after %ld frames\n",
                 kDefaultHeadlessFrames);
  }

  Tuning tuning;
  try {
    if (!o.tuning.empty()) tuning.ApplyFile(o.tuning);
    // The folder must be set before the lock below asks for DataFolder::Path().
    engine::DataFolder::Set(engine::ResolveDataFolder(o.dataDir));
  } catch (const engine::Error& e) {
    std::fprintf(stderr, "jellyrun: %s\n", e.what());
    return kUsage;
  }
  // Two games on one folder would overwrite each other's progress; the kernel drops the lock
  // when this process ends, however it ends.
  // A folder that cannot be made is no conflict: the game plays on and reports its failed saves.
  engine::FolderLock folderLock;
  std::string lockError;
  // Only kBusy ends the program. folderLock is a local of main, so it stays in scope through the
  // run and the writing of the report.
  switch (folderLock.Acquire(engine::DataFolder::Path(), lockError)) {
    case engine::FolderLock::Outcome::kHeld: break;
    case engine::FolderLock::Outcome::kBusy: std::fprintf(stderr, "jellyrun: %s\n", lockError.c_str()); return 1;
    case engine::FolderLock::Outcome::kUnavailable: engine::LogError("{}", lockError); break;
  }
  // Seeding stays ahead of BuildGameScene, so that random numbers drawn while building come after
  // it. The web page keeps the same order.
  SeedFromOptions(o.game);

  // Declared before `game` and `runner`, so it is destroyed after them: the runner is built on
  // this scene and `game` points into it.
  engine::Scene scene;
  // The size has to be known before the scene is built, because the build derives its render
  // resolution from it.
  scene.screen.width = o.app.width;
  scene.screen.height = o.app.height;
  scene.screen.SetResolution(o.app.width, o.app.height);
  GameScene game;
  try {
    game = BuildGameScene(scene, tuning);
  } catch (const engine::Error& e) {
    std::fprintf(stderr, "jellyrun: %s\n", e.what());
    // A scene that cannot be built exits like a refused tuning file, since the tuning values feed
    // the build.
    return kUsage;
  }

  // Keep this ahead of the haptics below, which are handed game.feedback.
  AttachGameFeedback(scene, game);
  game.hud->fpsText->gameObject().SetActive(o.game.showFps);
  engine::Services::Get().SetHaptics(
      std::make_unique<SwitchedHaptics>(std::make_unique<ScreenPulseHaptics>(game.feedback), VibrationOn));
  game.settings->systemReducedMotion = o.reducedMotion;
  if (o.app.headless) engine::AudioDevice::Instance().Mute("headless run");
  // o.app must be complete by now: the screenshot time, the fixed step and the default frame limit
  // were all filled in above.
  engine::AppRunner runner(scene, o.app);
  // Created even without --report, because the --levels stop, the stats lines and the headless
  // summary all read from it.
  auto* report = scene.CreateObject("LevelReport")->AddComponent<LevelReport>();
  report->game = &game;
  if (!o.report.empty() && !o.noShapeFigures) {
    // The blob's shape is measured only for a report that wants it: a mesh measure every frame costs time.
    auto* meter = scene.CreateObject("BlobShapeMeter")->AddComponent<BlobShapeMeter>();
    meter->player = game.player;
    report->shapeMeter = meter;
  }
  // Connected only after `game` and the optional shapeMeter are set.
  report->Connect();
  game.onPieceLost->Add([report] { report->CountLoss(); });
  // Captures `o` and `runner` by reference, which holds because both outlive the run. With
  // --levels 3 the calls for 1 and 2 do nothing and the one for 3 requests the stop.
  report->onLevelEnded = [&](int ended) {
    if (o.levels > 0 && ended >= o.levels) runner.RequestStop();
  };
  if (o.startLevel > 0) scene.CreateObject("StartLevel")->AddComponent<StartLevel>()->level = o.startLevel;
  // The last branch takes both "pilot" and the empty mode of a bare --autoplay, so a new mode
  // needs its own branch before it.
  if (o.autoplay && o.autoplayMode == "human") {
    auto* human = scene.CreateObject("HumanPlayer")->AddComponent<HumanPlayer>();
    human->game = &game;
    // Shifted by one, so --seed 0 gives noise seed 1 and --seed 41 gives 42. A negative seed
    // leaves the component's own noiseSeed.
    if (o.game.seed >= 0) human->noiseSeed = static_cast<unsigned>(o.game.seed) + 1u;
  } else if (o.autoplay && o.autoplayMode == "passive") {
    scene.CreateObject("PassivePlayer")->AddComponent<PassivePlayer>()->game = &game;
  } else if (o.autoplay) {
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>()->game = &game;
  }
  // The UI can attach only once there is a renderer, so this waits for the runner's event and must
  // be registered before Run().
  runner.rendererReady.Add(
      [&scene](engine::Renderer& renderer) { scene.GetSystem<engine::UiSystem>()->AttachTo(renderer); });
  runner.focusChanged.Add([](bool focused) { engine::OnWindowFocusChanged(focused); });
  scene.CreateObject("StopOnSignal")->AddComponent<StopOnSignal>()->stop = [&runner] { runner.RequestStop(); };
  // Installed after the StopOnSignal object exists, so that a signal caught from here on finds
  // something to stop the runner.
  InstallStopSignals();
  if (o.statsEvery > 0.0) {
    auto* stats = scene.CreateObject("RunStats")->AddComponent<RunStats>();
    stats->everySeconds = o.statsEvery;
    // Reads the size at each call, so every line carries the count of that moment.
    stats->levelsEnded = [report] { return static_cast<int>(report->levels.size()); };
    stats->emit = [](const std::string& line) {
      std::printf("%s\n", line.c_str());
      // Output to a pipe is block buffered; without the flush a reader would get the lines late
      // and in bursts.
      std::fflush(stdout);
    };
  }

  int code = runner.Run();
  // A signal replaces only a clean 0, so a failure of the run keeps its own code. A signal's
  // nonzero code also skips the headless summary and the save checks below.
  if (code == 0 && StopSignalReceived() != 0) code = ExitCodeForSignal(StopSignalReceived());
  if (!o.report.empty()) {
    std::string error;
    // The report is written after a failed or interrupted run as well. If writing fails, 0 becomes
    // 1 but an earlier code is kept, and main returns before the summary.
    if (!report->Write(o.report, error)) {
      std::fprintf(stderr, "jellyrun: %s\n", error.c_str());
      return code == 0 ? 1 : code;
    }
  }
  if (o.app.headless && code == 0) {
    // Counts successes only, while levels.size() counts every record: three records with one
    // failure print as 3 ended, 2 complete.
    int won = 0;
    for (const LevelRecord& r : report->levels) won += r.success ? 1 : 0;
    std::printf("ran %ld frames, game time %.2f s, %zu levels ended, %d complete\n", runner.FramesRun(),
                scene.time.time, report->levels.size(), won);
  }
  // The game played on without its saves; a script running it headless must not take that
  // for success.
  if (o.app.headless && code == 0) {
    // Collected instead of returning at once, so that failures of both stores are reported before
    // the exit.
    bool failed = false;
    if (game.saveSystem && game.saveSystem->SaveFailures() > 0) {
      const SaveSystem& store = *game.saveSystem;
      // The counters hold failures and successes apart, so their sum is the number of attempts: 2
      // failed and 5 written print as "2 of 7". With none written there is no older level to
      // mention.
      if (store.SavesWritten() == 0)
        std::fprintf(stderr, "jellyrun: %d saves of the progress failed; nothing was saved to %s\n",
                     store.SaveFailures(), store.SaveFilePath().c_str());
      else
        std::fprintf(stderr, "jellyrun: %d of %d saves of the progress failed; %s may hold an older level\n",
                     store.SaveFailures(), store.SaveFailures() + store.SavesWritten(), store.SaveFilePath().c_str());
      failed = true;
    }
    if (game.progressStore && game.progressStore->SaveFailures() > 0) {
      std::fprintf(stderr, "jellyrun: %d saves of the stars and switches failed (%s)\n",
                   game.progressStore->SaveFailures(), game.progressStore->FilePath().c_str());
      failed = true;
    }
    if (failed) return 1;
  }
  // A run in a window gets here even when saves failed; only headless runs turn those failures
  // into exit code 1.
  return code;
}
