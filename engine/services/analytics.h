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
// Each line is flushed at once, so a crash loses no event already recorded.
class LocalAnalytics : public AnalyticsClient {
 public:
  // Takes the data folder as it is now (DataFolder::Path()) when `folder` is empty.
  explicit LocalAnalytics(std::string folder = "") : folder_(std::move(folder)) {}
  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, const std::string& progression) override;
  // The log file, once known.
  const std::string& FilePath() const { return path_; }

 private:
  bool ResolvePath();
  std::string folder_;
  std::string path_;
};

// The event as one JSON line without the line end (time as given).
std::string ProgressionEventJson(ProgressionStatus status, const std::string& progression, const std::string& utcTime);
// The current UTC time as "YYYY-MM-DDThh:mm:ss.mmmZ".
std::string UtcTimestamp();

}  // namespace engine
