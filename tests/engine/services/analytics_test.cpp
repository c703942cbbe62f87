#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "engine/services/analytics.h"
#include "support/temp_dir.h"

using engine::ProgressionStatus;

TEST(Analytics, EventLineForm) {
  EXPECT_EQ(engine::ProgressionEventJson(ProgressionStatus::Start, "12", "2026-12-23T10:00:00.123Z"),
            R"({"event":"progression","status":"start","progression":["12"],"time":"2026-12-23T10:00:00.123Z"})");
  EXPECT_TRUE(std::regex_match(engine::UtcTimestamp(),
                               std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)")));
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
