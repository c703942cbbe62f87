/*
 * Moves a damaged file aside under a UTC-stamped name next to the original, then deletes the
 * oldest such copies beyond the number to keep. Only a failed rename makes the call fail; the
 * clean-up afterwards is best effort.
 */
#include "game/damaged_copy.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/services/file_io.h"

bool KeepDamagedCopy(const std::string& path, int keep, std::string& keptAs, std::string& error) {
  keptAs.clear();
  // No file means nothing to keep: success, with keptAs left empty.
  if (!engine::FileExists(path)) return true;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const std::string stamp = fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                                        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  const std::string prefix = path + ".bad";
  std::string target = prefix + "-" + stamp;
  // Copies made in the same millisecond get -001, -002 and so on; the zero padding keeps them in
  // order when sorted as text.
  for (int n = 1; engine::FileExists(target); ++n) target = fmt::format("{}-{}-{:03}", prefix, stamp, n);
  if (!engine::RenameFile(path, target, error)) return false;
  keptAs = target;

  // The stamps sort by time; a plain ".bad" of earlier versions sorts first, as the oldest.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  const std::string name = std::filesystem::path(prefix).filename().string();
  std::vector<std::string> kept;
  std::error_code ec;
  // With the error code, a folder that cannot be opened yields no entries, so nothing is pruned.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(name, 0) == 0) kept.push_back(file);
  }
  std::sort(kept.begin(), kept.end());
  // Adding keep on the left avoids an unsigned wrap when fewer copies exist than may stay. With 5
  // copies and keep 2, indices 0 to 2 go; a keep of 0 or less removes the new copy too.
  for (size_t i = 0; i + static_cast<size_t>(std::max(keep, 0)) < kept.size(); ++i) {
    std::string ignored;
    engine::RemoveFile((folder / kept[i]).string(), ignored);
  }
  return true;
}
