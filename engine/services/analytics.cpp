#include "engine/services/analytics.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/services/file_io.h"

namespace engine {

const char* ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  return "unknown";
}

std::string ProgressionEventJson(ProgressionStatus status, const std::string& progression, const std::string& utcTime) {
  nlohmann::ordered_json line;
  line["event"] = "progression";
  line["status"] = ProgressionStatusName(status);
  line["progression"] = nlohmann::ordered_json::array({progression});
  line["time"] = utcTime;
  return line.dump();
}

std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
}

bool LocalAnalytics::ResolvePath() {
  if (!path_.empty()) return true;
  try {
    const std::string folder = folder_.empty() ? DataFolder::Path() : folder_;
    std::string error;
    if (!CreateDirectories(folder, error)) {
      LogError("analytics: {}", error);
      return false;
    }
    path_ = folder + "/analytics.jsonl";
    return true;
  } catch (const std::exception& e) {
    LogError("analytics: {}", e.what());
    return false;
  }
}

void LocalAnalytics::Initialize() { ResolvePath(); }

void LocalAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
  if (!ResolvePath()) return;
  const std::string line = ProgressionEventJson(status, progression, UtcTimestamp()) + "\n";
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  if (!f) {
    LogError("analytics: cannot open {}", path_);
    return;
  }
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fflush(f) == 0;
  if (std::fclose(f) != 0 || !written) LogError("analytics: cannot write {}", path_);
  else NotifyFileWritten();
}

}  // namespace engine
