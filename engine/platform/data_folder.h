#pragma once
// The persistent data folder: where the progress record and the analytics log live.
#include <string>

namespace engine {

// The folder for a run: `dataDirOption` when not empty, else $XDG_DATA_HOME/jellyrun,
// else $HOME/.local/share/jellyrun. Trailing separators are removed, so a file path is
// the folder followed by "/name". Throws engine::Error when none of them is available.
std::string ResolveDataFolder(const std::string& dataDirOption = "");

class DataFolder {
 public:
  // Sets the folder for this process (the program passes its --data-dir here; tests a
  // temporary directory). An empty text goes back to the default resolution.
  static void Set(const std::string& folder);
  // The folder set, else the default resolution. Throws engine::Error like ResolveDataFolder.
  static std::string Path();
};

}  // namespace engine
