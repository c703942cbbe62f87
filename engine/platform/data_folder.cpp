/*
 * Picks the folder for saved files from an explicit choice first, then the environment. The text
 * set for the process is kept as given and resolved on each request for the path, so a failure
 * shows up when the path is asked for, not when it is set.
 */
#include "engine/platform/data_folder.h"

#include <cstdlib>

#include "engine/core/error.h"

namespace engine {

namespace {

std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // "/data//" becomes "/data", while "/" becomes empty, so adding "/name" never doubles the
  // separator.
  if (path == "/") path.clear();  // the root: file paths become "/name"
  return path;
}

std::string Env(const char* name) {
  // An unset variable gives null, which std::string cannot be built from; callers treat unset and
  // empty alike.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string& Override() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string ResolveDataFolder(const std::string& dataDirOption) {
  if (!dataDirOption.empty()) return StripTrailingSeparators(dataDirOption);
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  const std::string xdg = Env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return StripTrailingSeparators(xdg) + "/jellyrun";
  const std::string home = Env("HOME");
  if (!home.empty()) return StripTrailingSeparators(home) + "/.local/share/jellyrun";
  throw Error("no data folder: HOME and XDG_DATA_HOME are not set; pass --data-dir DIR");
}

void DataFolder::Set(const std::string& folder) { Override() = folder; }

std::string DataFolder::Path() { return ResolveDataFolder(Override()); }

}  // namespace engine
