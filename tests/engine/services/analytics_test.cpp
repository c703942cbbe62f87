#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/services/analytics.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using engine::ProgressionStatus;

TEST(Analytics, EventLineForm) {
  EXPECT_EQ(engine::ProgressionEventJson(ProgressionStatus::Start, "12", "2026-12-23T10:00:00.123Z"),
            R"({"event":"progression","status":"start","progression":["12"],"time":"2026-12-23T10:00:00.123Z"})");
  EXPECT_TRUE(std::regex_match(engine::UtcTimestamp(), std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")));
}

TEST(Analytics, AppendsOneFlushedLinePerEvent) {
  TempDir dir;
  const std::string folder = dir.Path() + "/data";  // created on demand
  engine::LocalAnalytics analytics(folder);
  analytics.Initialize();
  analytics.ProgressionEvent(ProgressionStatus::Start, "3");
  // Visible in the file at once, before the client goes away.
  const std::string first = ReadFile(folder + "/analytics.jsonl");
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
  analytics.ProgressionEvent(ProgressionStatus::Complete, "3");
  analytics.ProgressionEvent(ProgressionStatus::Fail, "-4");

  std::istringstream lines(ReadFile(folder + "/analytics.jsonl"));
  std::vector<nlohmann::json> events;
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(events.size(), 3u);
  const char* statuses[] = {"start", "complete", "fail"};
  const char* names[] = {"3", "3", "-4"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]["event"], "progression");
    EXPECT_EQ(events[i]["status"], statuses[i]);
    EXPECT_EQ(events[i]["progression"], nlohmann::json::array({names[i]}));
  }
}

namespace {

// Every line of the log parses as JSON; returns how many there are.
size_t WholeLines(const std::string& path) {
  const std::string text = ReadFile(path);
  EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
  std::istringstream lines(text);
  size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n)
    EXPECT_TRUE(nlohmann::json::accept(line)) << "line " << n << ": " << line;
  return n;
}

}  // namespace

// A disk that fills up while a line is written: the line is taken back whole, the log still
// parses, and writing goes on once there is room again.
TEST(Analytics, AFullDiskLeavesNoCutLine) {
  TempDir dir;
  engine::LocalAnalytics analytics(dir.Path());
  analytics.Initialize();
  analytics.ProgressionEvent(ProgressionStatus::Start, "1");
  const std::string log = analytics.FilePath();
  const std::string before = ReadFile(log);
  for (rlim_t room : {rlim_t{0}, rlim_t{10}, rlim_t{before.size() - 1}}) {
    SCOPED_TRACE(room);
    {
      ScopedFileSizeLimit full(before.size() + room);
      analytics.ProgressionEvent(ProgressionStatus::Complete, "1");
    }
    EXPECT_EQ(ReadFile(log), before);
  }
  analytics.ProgressionEvent(ProgressionStatus::Complete, "1");
  EXPECT_EQ(WholeLines(log), 2u);
}

// A log that an earlier run left with a cut last line (a crash or power loss mid-line) is
// mended when it is next opened: a whole line gets its line end, a broken one is set aside.
TEST(Analytics, ACutLastLineIsMendedWhenTheLogIsOpened) {
  const std::string whole = engine::ProgressionEventJson(ProgressionStatus::Start, "7", "t") + "\n";
  struct Case {
    std::string content;
    size_t linesAfter;  // after the opening and one new event
    std::string setAside;
  };
  const Case cases[] = {
      {"", 1, ""},
      {whole, 2, ""},
      {whole + whole.substr(0, 30), 2, whole.substr(0, 30) + "\n"},
      {whole.substr(0, 30), 1, whole.substr(0, 30) + "\n"},
      {whole + whole.substr(0, whole.size() - 1), 3, ""},                    // only the line end is missing
      {whole + std::string(10000, 'x'), 2, std::string(10000, 'x') + "\n"},  // longer than a block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 80));
    TempDir dir;
    WriteFile(dir.Path() + "/analytics.jsonl", c.content);
    engine::LocalAnalytics analytics(dir.Path());
    analytics.Initialize();
    analytics.ProgressionEvent(ProgressionStatus::Fail, "7");
    EXPECT_EQ(WholeLines(analytics.FilePath()), c.linesAfter);
    EXPECT_EQ(ReadFile(analytics.CutLinesPath()), c.setAside);
  }
}
