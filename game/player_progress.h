#pragma once
// The progress beside the level record: best stars of each level, the jelly skins owned and
// the one chosen, and the player's switches. Kept as compact JSON in "<folder>/Save/Progress.json",
// e.g. {"stars":{"1":3,"2":1},"skins":["strawberry"],"skin":"strawberry","sound":true,...}.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "game/save_codec.h"

struct PlayerProgress {
  std::map<int, int> stars;        // level number (1 or more) -> best stars, 1 to 3
  std::vector<std::string> skins;  // owned, in order of purchase; the free skin is always owned
  std::string skin;                // chosen; one of `skins`, or empty for the free skin
  bool sound = true;
  bool music = true;
  bool vibration = true;
  bool reducedMotion = false;

  int Stars(int level) const;
  // Keeps the better of the stored and the new count; true when it improved.
  bool RecordStars(int level, int count);
  bool Owns(const std::string& name) const;
  bool operator==(const PlayerProgress&) const = default;
};

namespace progresscodec {

constexpr int kMaxStars = 3;
constexpr int kMaxLevel = 1000000;
// Far beyond what the longest play writes; a larger file is damaged without being read.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxSkinName = 32;

std::string ProgressJson(const PlayerProgress& progress);
// Members are matched by name and unknown ones ignored (a later build may add some); a member of
// the wrong type, a level or star count out of range or a chosen skin not owned throws
// SaveFormatError naming it.
PlayerProgress ParseProgress(const std::string& json);

}  // namespace progresscodec
