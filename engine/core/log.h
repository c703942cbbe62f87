#pragma once
// The debug and error log. Tests attach a LogCapture to read what was written.
#include <memory>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

namespace engine {

std::shared_ptr<spdlog::logger> Logger();

template <class... Args>
void LogDebug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger()->debug(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void LogInfo(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger()->info(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void LogWarning(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger()->warn(fmt, std::forward<Args>(args)...);
}
template <class... Args>
void LogError(spdlog::format_string_t<Args...> fmt, Args&&... args) {
  Logger()->error(fmt, std::forward<Args>(args)...);
}

// The names SetTerminalLogLevel takes, lowest first.
inline constexpr const char* kLogLevelNames = "debug, info, warning, error, off";
// Sets the lowest level of the lines written to the terminal (info by default): "debug",
// "info", "warning", "error" or "off". False, with nothing changed, for any other name.
bool SetTerminalLogLevel(const std::string& name);

// Collects every line logged while it lives (debug and above).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const;
  bool Contains(const std::string& text) const;
  void Clear();

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace engine
