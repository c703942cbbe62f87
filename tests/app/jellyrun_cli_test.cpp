// The game's program started as a player or a script would: headless runs played by the
// autopilot, screenshots, and the errors for bad command lines and tuning files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// `environment`: assignments put before the command (NAME=value ...).
RunResult RunJellyrun(const std::string& arguments, const std::string& environment = "") {
  const std::string command =
      (environment.empty() ? "" : "env " + environment + " ") + std::string(JELLYRUN_BIN) + " " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Passes when the program exited with `code`; a failure shows the command's whole output.
::testing::AssertionResult Exited(const RunResult& run, int code) {
  if (run.exitCode == code) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exit code " << run.exitCode << ", expected " << code << "; output:\n"
                                       << run.output;
}

// Every test works in a folder of its own, made fresh under the temporary directory, so runs
// side by side (two checkouts, a sanitizer build next to a normal one) never meet.
class JellyrunCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "jellyrun-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a temporary folder";
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

TEST_F(JellyrunCli, AutopilotPlaysLevelsThroughToTheSavedNextLevel) {
  // Two levels: the first success is continued, so the second level is stored. Nothing here needs
  // pixels, so nothing is drawn (NoRenderPlaysTheSameLevelWithoutAnyGl plays a rendered level).
  const RunResult run = RunJellyrun("--headless --no-render --autoplay --levels 2 --seed 7 --data-dir " + Path("data") +
                                    " --report " + Path("report.json"));
  ASSERT_TRUE(Exited(run, 0));
  const nlohmann::json report = ReadJson(Path("report.json"));
  ASSERT_EQ(report["levels"].size(), 2u) << report.dump(2);
  EXPECT_EQ(report["saved"], true);
  for (size_t i = 0; i < 2; ++i) {
    const auto& level = report["levels"][i];
    EXPECT_EQ(level["level"], static_cast<int>(i) + 1);
    EXPECT_EQ(level["result"], "complete") << level.dump();
    EXPECT_GT(level["distance"].get<double>(), level["trackLength"].get<double>() - 12.0);
    EXPECT_GT(level["gatesPassed"].get<int>(), 0);
  }
  EXPECT_TRUE(fs::exists(Path("data") + "/Save/Save.save"));
  const RunResult show = RunJellyrun("save show --data-dir " + Path("data"));
  EXPECT_TRUE(Exited(show, 0));
  EXPECT_NE(show.output.find("\"level\":2"), std::string::npos) << show.output;
}

TEST_F(JellyrunCli, SameSeedPlaysTheSameLevel) {
  const std::string common = "--headless --no-render --autoplay --levels 1 --seed 3 --data-dir ";
  ASSERT_TRUE(Exited(RunJellyrun(common + Path("a") + " --report " + Path("a.json")), 0));
  ASSERT_TRUE(Exited(RunJellyrun(common + Path("b") + " --report " + Path("b.json")), 0));
  EXPECT_EQ(ReadJson(Path("a.json")), ReadJson(Path("b.json")));
}

TEST_F(JellyrunCli, NoRenderPlaysTheSameLevelWithoutAnyGl) {
  // A broken GL driver setup would make any GL context fail, so a finished level proves that
  // none was made; the report matches the rendered run of the same seed. Both runs use the same
  // quarter-size screen (the default's aspect), which software GL draws about four times faster.
  const std::string common = "--headless --autoplay --levels 1 --seed 5 --width 270 --height 480 --data-dir ";
  const RunResult drawn = RunJellyrun(common + Path("a") + " --report " + Path("drawn.json"));
  ASSERT_TRUE(Exited(drawn, 0));
  const RunResult bare =
      RunJellyrun("--no-render " + common + Path("b") + " --report " + Path("bare.json"),
                  "LIBGL_DRIVERS_PATH=/nonexistent __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
  ASSERT_TRUE(Exited(bare, 0));
  const nlohmann::json report = ReadJson(Path("bare.json"));
  ASSERT_EQ(report["levels"].size(), 1u);
  EXPECT_EQ(report["levels"][0]["result"], "complete") << report.dump(2);
  // The blob's shape over the level: measured in the seated frames, one piece throughout.
  const nlohmann::json& shape = report["levels"][0]["blobShape"];
  EXPECT_GT(shape["frames"].get<int>(), 600) << shape.dump(2);
  EXPECT_EQ(shape["worstPieces"], 1) << shape.dump(2);
  EXPECT_GT(shape["lowestCompactness"].get<double>(), 0.8) << shape.dump(2);
  EXPECT_EQ(report, ReadJson(Path("drawn.json")));
  EXPECT_TRUE(fs::exists(Path("b") + "/Save/Save.save"));
  // Without the shape figures the level plays the same; only they are left out.
  const RunResult lean =
      RunJellyrun("--no-render --no-shape-figures " + common + Path("c") + " --report " + Path("lean.json"));
  ASSERT_TRUE(Exited(lean, 0));
  nlohmann::json withoutShape = report;
  withoutShape["levels"][0].erase("blobShape");
  EXPECT_EQ(ReadJson(Path("lean.json")), withoutShape);
}

// The player models start where --level puts them: the human model plays the level to its
// end, and the passive one loses it, never within its first three seconds of running.
TEST_F(JellyrunCli, PlayerModelsPlayTheChosenLevel) {
  for (const char* model : {"human", "passive"}) {
    SCOPED_TRACE(model);
    const std::string report = Path(std::string(model) + ".json");
    const RunResult run =
        RunJellyrun(std::string("--headless --no-render --autoplay ") + model +
                    " --level 5 --levels 1 --seed 2 --data-dir " + Path(model) + " --report " + report);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json levels = ReadJson(report)["levels"];
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]["level"], 5);
    if (std::string(model) == "passive") {
      EXPECT_EQ(levels[0]["result"], "fail") << levels.dump(2);
      EXPECT_GE(levels[0]["firstLossSeconds"].get<double>(), 3.0) << levels.dump(2);
    } else {
      EXPECT_GT(levels[0]["seconds"].get<double>(), 5.0) << levels.dump(2);
    }
  }
}

TEST_F(JellyrunCli, ScreenshotIsAPortraitPng) {
  const RunResult run =
      RunJellyrun("--headless --seed 1 --data-dir " + Path("data") + " --screenshot " + Path("shot.png") + " --at 0.5");
  ASSERT_TRUE(Exited(run, 0));
  std::ifstream in(Path("shot.png"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), 540);  // width
  EXPECT_EQ(be32(20), 960);  // height
}

TEST_F(JellyrunCli, BadCommandLinesAndTuningFilesAreRefusedWithUsageExit) {
  std::ofstream(Path("broken.json")) << "{\"forwardSpeed\": ";
  std::ofstream(Path("unknown.json")) << "{\"warpSpeed\": 3}";
  std::ofstream(Path("overflow.json")) << "{\"forwardSpeed\": 1e999}";
  std::ofstream(Path("still.json")) << "{\"forwardSpeed\": 0}";
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--headless --bogus", "bogus"},
      {"--headless --levels 0", "levels"},
      {"--headless --width 10", "width"},
      {"--headless --at 2", "screenshot"},
      {"--headless --no-render --screenshot " + Path("x.png") + " --at 1", "--no-render"},
      {"--no-render --frames 3", "--headless"},
      {"--headless --no-shape-figures --frames 3", "--report"},
      {"--headless --autoplay robot", "robot"},
      {"--headless --level 0", "level"},
      {"--headless --tuning " + Path("missing.json"), "missing.json"},
      {"--headless --tuning " + Path("broken.json"), "not valid JSON"},
      {"--headless --tuning " + Path("unknown.json"), "unknown value \"warpSpeed\""},
      {"--headless --tuning " + Path("overflow.json"), "not valid JSON"},
      {"--headless --tuning " + Path("unknown.json"), "unknown value \"warpSpeed\"; the known values are"},
      {"--headless --tuning " + Path("still.json"), "\"forwardSpeed\" must be from 1 to 40 (got 0)"},
      // Nobody taps to start or continue a level, so this run could never end.
      {"--headless --levels 1", "needs --autoplay"},
      {"--headless --log-level loud --frames 1", "unknown log level \"loud\""},
  };
  for (const Case& c : cases) {
    const RunResult run = RunJellyrun(c.arguments + " --data-dir " + Path("data"));
    EXPECT_TRUE(Exited(run, 2)) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
  const RunResult env = RunJellyrun("--headless --frames 1 --data-dir " + Path("data"), "JELLYRUN_LOG_LEVEL=loud");
  EXPECT_TRUE(Exited(env, 2));
  EXPECT_NE(env.output.find("unknown log level"), std::string::npos) << env.output;
  // A refused start writes nothing.
  EXPECT_FALSE(fs::exists(Path("data") + "/Save/Save.save"));
}

// Values that would hang the run, fall back to the player's real folder or be changed without
// a word are refused, naming the accepted range in short numbers.
TEST_F(JellyrunCli, OptionValuesOutOfRangeAreRefusedNamingTheRange) {
  const std::string data = " --data-dir " + Path("data");
  const std::string shot = " --screenshot " + Path("x.png");
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"--headless --frames 1 --data-dir ''", "empty"},
      {"--headless --frames 1 --data-dir '   '", "empty"},
      {"--headless" + shot + " --at nan" + data, "from 0 to 600"},
      {"--headless" + shot + " --at 1e30" + data, "from 0 to 600"},
      {"--headless" + shot + " --at 600.5" + data, "from 0 to 600"},
      {"--headless" + shot + " --at -1" + data, "from 0 to 600"},
      {"--headless --frames 1 --stats-every nan" + data, "greater than 0"},
      {"--headless --frames 1 --stats-every 0" + data, "greater than 0"},
      {"--headless --frames 1 --stats-every inf" + data, "greater than 0"},
      {"--headless --frames 1 --seed 9223372036854775808" + data, "from 0 to 9223372036854775807"},
      {"--headless --frames 1 --seed 99999999999999999999" + data, "from 0 to 9223372036854775807"},
      {"--headless --frames 1 --seed -1" + data, "from 0 to 9223372036854775807"},
      {"--headless --frames 1 --level 1000001" + data, "1000000"},
  };
  // A blank folder must not fall back to the default folder under HOME.
  const std::string home = "HOME=" + Path("home") + " XDG_DATA_HOME=";
  for (const Case& c : cases) {
    const RunResult run = RunJellyrun(c.arguments, home);
    EXPECT_TRUE(Exited(run, 2)) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_LT(run.output.size(), 400u) << run.output;  // no bound printed as hundreds of digits
  }
  EXPECT_FALSE(fs::exists(Path("home")));
  EXPECT_FALSE(fs::exists(Path("data") + "/Save"));
}

// Every count and length at its bound still gives a level: the largest one is built, and the
// smallest one, run at the slowest and the fastest speed, is played to its end.
TEST_F(JellyrunCli, LevelsAtTheTuningBoundsAreBuiltAndPlayed) {
  struct Case {
    const char* name;
    const char* tuning;
    const char* arguments;
  };
  const Case cases[] = {
      {"largest", R"({"countGroup": 20, "countGroupEnd": 20, "minCountSegment": 12, "maxCountSegment": 12,
          "minCountForwardInTurn": 12, "maxCountForwardInTurn": 12, "minCountJelly": 10, "maxCountJelly": 10,
          "pieceLength": 30, "downhillDrop": 10, "gateSpacingStart": 2, "gateSpacingEnd": 2,
          "enemySpacingStart": 0.5, "enemySpacingEnd": 0.5, "firstObstacleTime": 30, "distanceCamera": 30})",
       "--frames 3"},
      {"smallest, slowest", R"({"countGroup": 0, "countGroupEnd": 0, "minCountSegment": 1, "maxCountSegment": 1,
          "minCountForwardInTurn": 0, "maxCountForwardInTurn": 0, "minCountJelly": 0, "maxCountJelly": 0,
          "pieceLength": 5, "downhillDrop": 0, "forwardSpeed": 1, "forwardSpeedEnd": 1,
          "maxHorizontalOffset": 0.5, "distanceCamera": 1, "firstObstacleTime": 0})",
       "--autoplay --levels 1"},
      {"fastest", R"({"countGroup": 2, "countGroupEnd": 2, "forwardSpeed": 40, "forwardSpeedEnd": 40,
          "horizontalSpeed": 100, "maxHorizontalOffset": 5})",
       "--autoplay --levels 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path(std::string(c.name).substr(0, 5) + ".json");
    std::ofstream(file) << c.tuning;
    const RunResult run = RunJellyrun(std::string("--headless --no-render --seed 4 ") + c.arguments + " --tuning " +
                                      file + " --data-dir " + Path(std::string(c.name).substr(0, 5)));
    EXPECT_TRUE(Exited(run, 0));
  }
}

TEST_F(JellyrunCli, AutopilotRunsOverManySeedsNeverRefuseTheSurfaceBuild) {
  for (int seed = 1; seed <= 8; ++seed) {
    const RunResult run = RunJellyrun("--headless --no-render --autoplay --levels 1 --seed " + std::to_string(seed) +
                                      " --data-dir " + Path("data" + std::to_string(seed)));
    EXPECT_TRUE(Exited(run, 0)) << "seed " << seed;
    EXPECT_EQ(run.output.find("MetaballError"), std::string::npos) << "seed " << seed << "\n" << run.output;
  }
}

TEST_F(JellyrunCli, HelpTellsWhatEndsAHeadlessRunTheExitCodesAndTheSaveCommand) {
  const RunResult help = RunJellyrun("--help");
  ASSERT_TRUE(Exited(help, 0));
  for (const char* text : {"120 frames", "--levels", "Exit codes", "save show", "--log-level", "JELLYRUN_LOG_LEVEL"})
    EXPECT_NE(help.output.find(text), std::string::npos) << text << "\n" << help.output;
  // The silent default bound is said out loud.
  const RunResult unbounded = RunJellyrun("--headless --no-render --data-dir " + Path("data"));
  ASSERT_TRUE(Exited(unbounded, 0));
  EXPECT_NE(unbounded.output.find("stops after 120 frames"), std::string::npos) << unbounded.output;
  EXPECT_NE(unbounded.output.find("ran 120 frames"), std::string::npos) << unbounded.output;
}

TEST_F(JellyrunCli, LogLevelShowsTheProgressStoresDebugLines) {
  const std::string args = "--headless --no-render --frames 5 --data-dir " + Path("data");
  const RunResult quiet = RunJellyrun(args);
  ASSERT_TRUE(Exited(quiet, 0));
  EXPECT_EQ(quiet.output.find("Logic.CreateFileSave"), std::string::npos) << quiet.output;
  const RunResult option = RunJellyrun(args + " --log-level debug");
  ASSERT_TRUE(Exited(option, 0));
  EXPECT_NE(option.output.find("Logic.LoadJson"), std::string::npos) << option.output;  // the file exists now
  const RunResult env = RunJellyrun(args, "JELLYRUN_LOG_LEVEL=debug");
  ASSERT_TRUE(Exited(env, 0));
  EXPECT_NE(env.output.find("Logic.LoadJson"), std::string::npos) << env.output;
  // The option wins over the environment.
  const RunResult both = RunJellyrun(args + " --log-level error", "JELLYRUN_LOG_LEVEL=debug");
  ASSERT_TRUE(Exited(both, 0));
  EXPECT_EQ(both.output.find("Logic.LoadJson"), std::string::npos) << both.output;
}

TEST_F(JellyrunCli, AnUnwritableDataFolderKeepsThePlayGoingButIsNotReportedAsSuccess) {
  std::ofstream(Path("blocker")) << "a file where the data folder should be";
  const RunResult run = RunJellyrun("--headless --no-render --autoplay --levels 2 --seed 2 --data-dir " +
                                    Path("blocker") + "/data --report " + Path("report.json"));
  EXPECT_TRUE(Exited(run, 1));
  EXPECT_NE(run.output.find("saves of the progress failed"), std::string::npos) << run.output;
  const nlohmann::json report = ReadJson(Path("report.json"));
  EXPECT_EQ(report["saved"], false);
  EXPECT_EQ(report["levels"].size(), 2u) << "the game went on without its saves";
}

}  // namespace
