#pragma once
// The analytics client: level progression events.
#include <functional>
#include <string>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail };

// "start", "complete" or "fail".
const char* ProgressionStatusName(ProgressionStatus status);

class AnalyticsClient {
 public:
  virtual ~AnalyticsClient() = default;
  virtual void Initialize() = 0;
  // One progression event with one progression name (the game sends the level number).
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;

  // Impression reports of the three advertising networks. Nothing in the game calls them;
  // they accept the callback and ignore it.
  using ImpressionCallback = std::function<void(const std::string&)>;
  void FirstAdNetworkImpression(ImpressionCallback) {}
  void SecondAdNetworkImpression(ImpressionCallback) {}
  void ThirdAdNetworkImpression(ImpressionCallback) {}
};

// Appends every event as one JSON line to "analytics.jsonl" in the data folder, e.g.
//   {"event":"progression","status":"start","progression":["12"],"time":"2026-12-23T10:00:00.123Z"}
// Lines are whole or absent: each is written with one call and at once, so a crash loses no
// event already recorded; a write cut short (a full disk) is taken back at once, and a cut
// last line that an earlier run left (a crash, a power loss) is repaired when the log is
// opened, so that every line of the file parses.
class LocalAnalytics : public AnalyticsClient {
 public:
  // Takes the data folder as it is now (DataFolder::Path()) when `folder` is empty.
  explicit LocalAnalytics(std::string folder = "") : folder_(std::move(folder)) {}
  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, const std::string& progression) override;
  // The log file, once known.
  const std::string& FilePath() const { return path_; }
  // Where the cut last lines found at opening are set aside, one per line.
  std::string CutLinesPath() const { return path_ + ".cut"; }

 private:
  bool ResolvePath();
  std::string folder_;
  std::string path_;
};

// The event as one JSON line without the line end (time as given).
std::string ProgressionEventJson(ProgressionStatus status, const std::string& progression, const std::string& utcTime);

// Makes the file at `path` end with a whole line: a last line without its line end is given
// one when it is whole JSON, else moved to `cutPath` (appended there as one line) and cut
// off. False, with `error`, when the file cannot be mended; a missing file is fine.
bool RepairCutLastLine(const std::string& path, const std::string& cutPath, std::string& error);
// The current UTC time as "YYYY-MM-DDThh:mm:ss.mmmZ".
std::string UtcTimestamp();

}  // namespace engine
