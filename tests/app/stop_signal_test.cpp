// The game's program run by scripts: stopped by SIGTERM or SIGINT, as a service manager, a
// terminal or `timeout` would (it ends the frame, writes its report and exits with 128 + the
// signal, also when the signal comes twice at once), and started twice on one data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Starts the game headless with the autopilot for many levels; returns its process id.
// `timeoutSeconds` > 0 runs it under `timeout`, which signals the game and then its group.
pid_t StartGame(const fs::path& dir, int timeoutSeconds = 0) {
  const std::string data = (dir / "data").string(), report = (dir / "report.json").string();
  const std::string seconds = std::to_string(timeoutSeconds);
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    if (timeoutSeconds > 0)
      execlp("timeout", "timeout", "--preserve-status", seconds.c_str(), JELLYRUN_BIN, "--headless", "--no-render",
             "--autoplay", "--levels", "1000", "--seed", "3", "--data-dir", data.c_str(), "--report", report.c_str(),
             static_cast<char*>(nullptr));
    else
      execl(JELLYRUN_BIN, JELLYRUN_BIN, "--headless", "--autoplay", "--levels", "1000", "--seed", "3", "--data-dir",
            data.c_str(), "--report", report.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// A fresh folder for one case of one test.
fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("jellyrun_stop_signal_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Waits for the process; its exit code, or -signal when a signal ended it.
int ExitOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

::testing::AssertionResult HasReport(const fs::path& dir) {
  std::ifstream in(dir / "report.json");
  if (!in) return ::testing::AssertionFailure() << "no report written";
  const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
  if (report.is_discarded() || !report.contains("levels")) return ::testing::AssertionFailure() << "a broken report";
  return ::testing::AssertionSuccess();
}

// Waits until the running game has written its first analytics event (the level started).
bool WaitUntilPlaying(const fs::path& dir, pid_t pid) {
  const fs::path events = dir / "data" / "analytics.jsonl";
  for (int i = 0; i < 600; ++i) {
    if (fs::exists(events) && fs::file_size(events) > 0) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

TEST(StopSignal, TermAndIntEndTheRunWithItsReportAlsoWhenRepeatedAtOnce) {
  struct Case {
    std::vector<int> signals;  // sent back to back
    int exitCode;              // 128 + the first
  };
  const Case cases[] = {{{SIGTERM}, 143}, {{SIGINT}, 130}, {{SIGTERM, SIGTERM}, 143}, {{SIGINT, SIGTERM}, 130}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.signals));
    const fs::path dir = FreshDir(std::to_string(n++));
    const pid_t pid = StartGame(dir);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilPlaying(dir, pid));
    for (int signal : c.signals) ASSERT_EQ(kill(pid, signal), 0);
    EXPECT_EQ(ExitOf(pid), c.exitCode);
    EXPECT_TRUE(HasReport(dir));
    fs::remove_all(dir);
  }
}

// `timeout` sends SIGTERM to the game and at once again to its whole process group.
TEST(StopSignal, RunUnderTimeoutStillWritesItsReport) {
  const fs::path dir = FreshDir("timeout");
  const pid_t pid = StartGame(dir, 3);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(ExitOf(pid), 143);
  EXPECT_TRUE(HasReport(dir));
  fs::remove_all(dir);
}

// A second game on a folder in use is refused at once, before it touches anything; a game that
// was killed leaves the folder free.
TEST(OneGamePerFolder, ASecondGameIsRefusedUntilTheFirstIsGone) {
  const fs::path dir = FreshDir("lock");
  const pid_t first = StartGame(dir);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitUntilPlaying(dir, first));
  const std::string data = (dir / "data").string();
  const std::string second = std::string(JELLYRUN_BIN) + " --headless --no-render --frames 2 --data-dir " + data;
  std::string output;
  {
    FILE* pipe = popen((second + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  }
  EXPECT_NE(output.find("another game is using the data folder " + data), std::string::npos) << output;
  EXPECT_NE(output.find("process " + std::to_string(first)), std::string::npos) << output;

  ASSERT_EQ(kill(first, SIGKILL), 0);
  EXPECT_EQ(ExitOf(first), -SIGKILL);
  EXPECT_EQ(std::system((second + " >/dev/null 2>&1").c_str()), 0) << "the killed game's lock outlived it";
  fs::remove_all(dir);
}
