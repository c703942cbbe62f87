// The game's program started as a player or a script would: headless runs played by the
// autopilot, screenshots, and the errors for bad command lines and tuning files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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

class JellyrunCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("jellyrun_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

nlohmann::json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

TEST_F(JellyrunCli, AutopilotPlaysLevelsThroughToTheSavedNextLevel) {
  // Two levels: the first success is continued, so the second level is stored.
  const RunResult run = RunJellyrun("--headless --autoplay --levels 2 --seed 7 --data-dir " + Path("data") + " --report " +
                            Path("report.json"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const nlohmann::json report = ReadJson(Path("report.json"));
  ASSERT_EQ(report["levels"].size(), 2u) << report.dump(2);
  for (size_t i = 0; i < 2; ++i) {
    const auto& level = report["levels"][i];
    EXPECT_EQ(level["level"], static_cast<int>(i) + 1);
    EXPECT_EQ(level["result"], "complete") << level.dump();
    EXPECT_GT(level["distance"].get<double>(), level["trackLength"].get<double>() - 12.0);
    EXPECT_GT(level["gatesPassed"].get<int>(), 0);
  }
  EXPECT_TRUE(fs::exists(Path("data") + "/Save/Save.save"));
  const RunResult show = RunJellyrun("save show --data-dir " + Path("data"));
  EXPECT_EQ(show.exitCode, 0) << show.output;
  EXPECT_NE(show.output.find("\"level\":2"), std::string::npos) << show.output;
}

TEST_F(JellyrunCli, SameSeedPlaysTheSameLevel) {
  const std::string common = "--headless --no-render --autoplay --levels 1 --seed 3 --data-dir ";
  ASSERT_EQ(RunJellyrun(common + Path("a") + " --report " + Path("a.json")).exitCode, 0);
  ASSERT_EQ(RunJellyrun(common + Path("b") + " --report " + Path("b.json")).exitCode, 0);
  EXPECT_EQ(ReadJson(Path("a.json")), ReadJson(Path("b.json")));
}

TEST_F(JellyrunCli, NoRenderPlaysTheSameLevelWithoutAnyGl) {
  // A broken GL driver setup would make any GL context fail, so a finished level proves that
  // none was made; the report matches the rendered run of the same seed.
  const std::string common = "--headless --autoplay --levels 1 --seed 5 --data-dir ";
  const RunResult drawn = RunJellyrun(common + Path("a") + " --report " + Path("drawn.json"));
  ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
  const RunResult bare =
      RunJellyrun("--no-render " + common + Path("b") + " --report " + Path("bare.json"),
                  "LIBGL_DRIVERS_PATH=/nonexistent __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json");
  ASSERT_EQ(bare.exitCode, 0) << bare.output;
  const nlohmann::json report = ReadJson(Path("bare.json"));
  ASSERT_EQ(report["levels"].size(), 1u);
  EXPECT_EQ(report["levels"][0]["result"], "complete") << report.dump(2);
  EXPECT_EQ(report, ReadJson(Path("drawn.json")));
  EXPECT_TRUE(fs::exists(Path("b") + "/Save/Save.save"));
}

// The player models start where --level puts them: the human model plays the level to its
// end, and the passive one loses it, never within its first three seconds of running.
TEST_F(JellyrunCli, PlayerModelsPlayTheChosenLevel) {
  for (const char* model : {"human", "passive"}) {
    SCOPED_TRACE(model);
    const std::string report = Path(std::string(model) + ".json");
    const RunResult run = RunJellyrun(std::string("--headless --no-render --autoplay ") + model +
                                      " --level 3 --levels 1 --seed 2 --data-dir " + Path(model) + " --report " + report);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const nlohmann::json levels = ReadJson(report)["levels"];
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]["level"], 3);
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
  ASSERT_EQ(run.exitCode, 0) << run.output;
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
      {"--headless --autoplay robot", "robot"},
      {"--headless --level 0", "level"},
      {"--headless --tuning " + Path("missing.json"), "missing.json"},
      {"--headless --tuning " + Path("broken.json"), "not valid JSON"},
      {"--headless --tuning " + Path("unknown.json"), "unknown value \"warpSpeed\""},
  };
  for (const Case& c : cases) {
    const RunResult run = RunJellyrun(c.arguments + " --data-dir " + Path("data"));
    EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
  }
  // A refused start writes nothing.
  EXPECT_FALSE(fs::exists(Path("data") + "/Save/Save.save"));
}

}  // namespace
