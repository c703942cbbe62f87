/*
 * Turns level progression events into JSON lines and appends them to a log in the data folder. The
 * path is settled by Initialize or else by the first event, and settling it also mends a last line
 * that was left cut, so it has to come before the first append. After that each event opens the
 * log, takes its size, writes its line and closes it again; no descriptor is kept in between.
 * Failures end up in the program's own log, not with the caller.
 */
#include "engine/services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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
  // The ordered variant keeps the keys as inserted; plain json would sort them by name.
  nlohmann::ordered_json line;
  line["event"] = "progression";
  line["status"] = ProgressionStatusName(status);
  line["progression"] = nlohmann::ordered_json::array({progression});
  line["time"] = utcTime;
  // Line ends inside the strings come out escaped, so the result stays on one line whatever the
  // name holds. The strings have to be valid UTF-8, or dump throws.
  return line.dump();
}

std::string UtcTimestamp() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&secs, &utc);
  // tm counts years from 1900 and months from 0: 126 and 11 print as 2026-12.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
}

namespace {

// Writes all of `text` at the end of the file, `sizeBefore` bytes long, with one call (a retry
// only for an interrupted one), so that a reader never sees half a line; on a short write the
// bytes written are taken back.
bool AppendWhole(int fd, const std::string& text, off_t sizeBefore) {
  ssize_t n = 0;
  // The repair opens the log without O_APPEND, so there the offset places the text; on an O_APPEND
  // descriptor Linux writes at the end whatever the offset.
  do n = ::pwrite(fd, text.data(), text.size(), sizeBefore);
  while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(text.size())) return true;
  // A short write sets no errno, so a full disk is given as the reason.
  const int err = n < 0 ? errno : ENOSPC;
  if (n > 0 && ::ftruncate(fd, sizeBefore) != 0) {
    // Nothing more can be done here; the next opening of the log cuts the partial line.
  }
  // ftruncate may have changed errno, and the callers build their message from it.
  errno = err;
  return false;
}

}  // namespace

bool RepairCutLastLine(const std::string& path, const std::string& cutPath, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    error = FileErrorReason("cannot open", path, errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + " is not a regular file";
    return false;
  }
  // Look back from the end for the last line end, a block at a time.
  const off_t size = st.st_size;
  off_t lineStart = 0;
  // An empty file keeps this value and so counts as ending whole.
  char last = '\n';
  if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) last = '\n';
  if (last == '\n') {
    ::close(fd);
    return true;
  }
  char block[4096];
  // A line end found makes lineStart at least 1, so 0 means none yet. With 10000 bytes and the
  // last line end at 9000, the first block starts at 5904, i stops at 3096 and lineStart becomes
  // 9001. Without any line end the whole file is the tail.
  for (off_t end = size; end > 0 && lineStart == 0;) {
    const off_t begin = end > static_cast<off_t>(sizeof block) ? end - static_cast<off_t>(sizeof block) : 0;
    const ssize_t got = ::pread(fd, block, static_cast<size_t>(end - begin), begin);
    if (got <= 0) break;
    for (ssize_t i = got - 1; i >= 0; --i)
      if (block[i] == '\n') {
        lineStart = begin + i + 1;
        break;
      }
    end = begin;
  }
  std::string tail(static_cast<size_t>(size - lineStart), '\0');
  if (::pread(fd, tail.data(), tail.size(), lineStart) != static_cast<ssize_t>(tail.size())) {
    error = FileErrorReason("cannot read", path, errno);
    ::close(fd);
    return false;
  }
  bool mended = false;
  // An object cut short lacks its closing brace and is refused here.
  if (nlohmann::json::accept(tail)) {
    // A whole line that only lost its line end.
    mended = AppendWhole(fd, "\n", size);
  } else {
    const int cut = ::open(cutPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct stat cutSt {};
    // The tail is flushed to the cut file before the log loses it, so a crash in between leaves it
    // in both files, not in neither.
    if (cut >= 0 && ::fstat(cut, &cutSt) == 0 && AppendWhole(cut, tail + "\n", cutSt.st_size) && ::fsync(cut) == 0)
      mended = ::ftruncate(fd, lineStart) == 0;
    if (cut >= 0) ::close(cut);
  }
  if (!mended) error = FileErrorReason("cannot mend the cut last line of", path, errno);
  ::close(fd);
  return mended;
}

// A failure before path_ is set leaves it empty, so the next event tries again; once set, the
// repair is not repeated.
bool LocalAnalytics::ResolvePath() {
  if (!path_.empty()) return true;
  try {
    const std::string folder = folder_.empty() ? DataFolder::Path() : folder_;
    std::string error;
    if (!CreateDirectories(folder, error)) {
      LogError("analytics: {}", error);
      return false;
    }
    // Set before the repair, since CutLinesPath builds its name from it.
    path_ = folder + "/analytics.jsonl";
    if (!RepairCutLastLine(path_, CutLinesPath(), error)) LogError("analytics: {}", error);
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
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    LogError("analytics: {}", FileErrorReason("cannot open", path_, errno));
    return;
  }
  struct stat st {};
  const bool written = ::fstat(fd, &st) == 0 && AppendWhole(fd, line, st.st_size);
  // Kept before close, which may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (!written)
    LogError("analytics: {}; the event is not recorded", FileErrorReason("cannot write", path_, err));
  else
    NotifyFileWritten();
}

}  // namespace engine
