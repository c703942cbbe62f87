/*
 * Builds one shared logger that writes to stderr, and lets captures listen in as further sinks. A
 * line must pass the logger's own level, debug, and then the level of each sink, so the terminal
 * can stay at info or be off while a capture still receives debug lines. The terminal sink has to
 * remain first in the list, because SetTerminalLogLevel changes the front one.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {

std::shared_ptr<spdlog::logger> Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = std::make_shared<spdlog::logger>("jellyrun", std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    l->set_level(spdlog::level::debug);
    l->sinks().front()->set_level(spdlog::level::info);
    l->set_pattern("[%l] %v");
    return l;
  }();
  return logger;
}

bool SetTerminalLogLevel(const std::string& name) {
  static const struct {
    const char* name;
    spdlog::level::level_enum level;
  } levels[] = {{"debug", spdlog::level::debug},
                {"info", spdlog::level::info},
                {"warning", spdlog::level::warn},
                {"error", spdlog::level::err},
                {"off", spdlog::level::off}};
  for (const auto& l : levels) {
    if (name != l.name) continue;
    // The terminal sink is the logger's first; test captures are added after it.
    Logger()->sinks().front()->set_level(l.level);
    return true;
  }
  return false;
}

// Runs under the logger's own mutex; the lines have a lock of their own for readers.
struct LogCapture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::mutex linesMutex;
  std::vector<std::string> lines;
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::lock_guard<std::mutex> lock(linesMutex);
    // Copies the bare message, without the "[%l]" prefix, since the payload is only a view that
    // may not outlive this call.
    lines.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) {
  sink_->set_level(spdlog::level::debug);
  Logger()->sinks().push_back(sink_);
}

LogCapture::~LogCapture() {
  auto& sinks = Logger()->sinks();
  // Removes by pointer identity, so overlapping captures may end in any order.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::vector<std::string> LogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(sink_->linesMutex);
  return sink_->lines;
}

bool LogCapture::Contains(const std::string& text) const {
  // Lines() returns a copy, so the search runs without the lock; text spanning two log calls is
  // not found.
  for (const auto& line : Lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(sink_->linesMutex);
  sink_->lines.clear();
}

}  // namespace engine
