// The game's program stopped by SIGTERM or SIGINT, as a service manager or a terminal would:
// it ends the frame, writes its report and exits with 128 + the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// Starts the game headless with the autopilot for many levels; returns its process id.
pid_t StartGame(const fs::path& dir) {
  const std::string data = (dir / "data").string(), report = (dir / "report.json").string();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    execl(JELLYRUN_BIN, JELLYRUN_BIN, "--headless", "--autoplay", "--levels", "1000", "--seed", "3", "--data-dir",
          data.c_str(), "--report", report.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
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

TEST(StopSignal, TermAndIntEndTheRunWithItsReport) {
  struct Case {
    int signal;
    int exitCode;
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGINT, 130}}) {
    SCOPED_TRACE(c.signal);
    const fs::path dir = fs::temp_directory_path() / ("jellyrun_stop_signal_" + std::to_string(getpid()) + "_" + std::to_string(c.signal));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const pid_t pid = StartGame(dir);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitUntilPlaying(dir, pid));
    ASSERT_EQ(kill(pid, c.signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    std::ifstream in(dir / "report.json");
    ASSERT_TRUE(in) << "no report written";
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_TRUE(report.contains("levels")) << report.dump();
    fs::remove_all(dir);
  }
}
