/*
 * Loads and rewrites one record file so that content which fails to decode survives the next
 * write. Load sorts what it finds into record, missing or damaged, and sets damagedOnDisk_ for the
 * last case. Write acts on that flag: it renames the bad file aside, clears the flag, then
 * replaces the file atomically. A Write with no Load before it skips the rescue, so load first.
 */
#include "engine/services/record_file.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/services/file_io.h"

namespace engine {

namespace {

// The UTC time as "YYYYMMDDThhmmss.mmmZ": sorts by time, and is a valid file name everywhere.
std::string FileTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part within the second: 1700000000123 ms gives 123, printed as ".123".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
}

}  // namespace

RecordFile::Loaded RecordFile::Load(const std::function<void(const std::string&)>& decode, std::string& reason) {
  RemoveStaleTemporaryFiles(path_);
  std::string text, error;
  switch (ReadFileUpTo(path_, maxBytes_, text, error)) {
    case ReadOutcome::kMissing: return Loaded::kMissing;
    case ReadOutcome::kRead:
      try {
        decode(text);
        return Loaded::kRecord;
      } catch (const std::exception& e) {
        reason = path_ + " does not hold a valid record (" + e.what() + ")";
      }
      break;
    // A file that cannot be read, or is over maxBytes_, ends up marked damaged just like one that
    // fails to decode.
    default: reason = error; break;
  }
  foundDamaged_ = true;
  damagedOnDisk_ = true;
  return Loaded::kDamaged;
}

bool RecordFile::Write(const std::string& content, std::string& error) {
  if (!CreateDirectories(std::filesystem::path(path_).parent_path().string(), error)) return false;
  if (damagedOnDisk_) {
    // The flag is cleared only after this succeeds, so a failed rename is tried again at the next
    // Write.
    if (!KeepDamagedAside(error)) {
      error += "; nothing is written so that the damaged file is not lost";
      return false;
    }
    damagedOnDisk_ = false;
  }
  return ReplaceFileAtomically(path_, content, error, beforeReplace);
}

// Moves the damaged file to "<path>.bad-<UTC time>" (never over an earlier one), then removes
// the oldest kept files beyond kKeptAside.
bool RecordFile::KeepDamagedAside(std::string& error) {
  // The file may have gone since Load; with nothing to keep, the write goes ahead.
  if (!FileExists(path_)) return true;
  const std::string stamp = FileTimeStamp();
  std::string target = KeptAsidePrefix() + "-" + stamp;
  // On a name clash "-001", "-002" and so on follow the stamp, which still sorts after the
  // unnumbered name.
  for (int n = 1; FileExists(target); ++n) target = fmt::format("{}-{}-{:03}", KeptAsidePrefix(), stamp, n);
  if (!RenameFile(path_, target, error)) return false;
  keptAside_ = target;

  // The stamps sort by time; a plain ".bad" of earlier versions sorts first, as the oldest.
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  const std::string prefix = std::filesystem::path(KeptAsidePrefix()).filename().string();
  std::vector<std::string> kept;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end());
  // Seven names give i = 0 and 1, leaving the newest five. Adding on the left avoids an unsigned
  // wrap when there are fewer than five.
  for (size_t i = 0; i + kKeptAside < kept.size(); ++i) {
    std::string ignored;
    RemoveFile((folder / kept[i]).string(), ignored);
  }
  return true;
}

}  // namespace engine
