/*
 * Holds the rules for the stars and skins a player has gathered and converts the whole record to
 * and from JSON. ProgressJson writes all members, while ParseProgress accepts missing ones and
 * leaves them at their defaults. Content that breaks a rule ends in Bad, which throws, so a caller
 * gets a complete valid record or none.
 */
#include "game/player_progress.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <nlohmann/json.hpp>

int PlayerProgress::Stars(int level) const {
  auto it = stars.find(level);
  return it == stars.end() ? 0 : it->second;
}

bool PlayerProgress::RecordStars(int level, int count) {
  count = std::clamp(count, 0, progresscodec::kMaxStars);
  // Stars gives 0 for an unplayed level, so a count of 0 is never stored and the map keeps to the
  // 1 to 3 that ParseProgress accepts. With 2 stored, a 1 or 2 changes nothing and a 3 replaces
  // it.
  if (level < 1 || level > progresscodec::kMaxLevel || count <= Stars(level)) return false;
  stars[level] = count;
  return true;
}

bool PlayerProgress::Owns(const std::string& name) const {
  // The empty name stands for the free skin, which is owned without being listed.
  return name.empty() || std::find(skins.begin(), skins.end(), name) != skins.end();
}

namespace progresscodec {

namespace {

// The checks below rely on this not returning: the code after each call uses the value as already
// valid.
[[noreturn]] void Bad(const std::string& what) { throw SaveFormatError("bad progress record: " + what); }

bool Flag(const nlohmann::json& j, const char* name, bool fallback) {
  auto it = j.find(name);
  if (it == j.end()) return fallback;
  if (!it->is_boolean()) Bad(std::string("\"") + name + "\" is not true or false");
  return it->get<bool>();
}

// A positive decimal level number without sign, leading zeros or anything after it.
int LevelKey(const std::string& key) {
  // Seven digits are enough for kMaxLevel and cannot overflow strtol. Refusing leading zeros keeps
  // "7" and "07" from both naming level 7. The message quotes at most 16 characters of a damaged
  // key.
  if (key.empty() || key.size() > 7 || key[0] == '0' ||
      !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
    Bad("a star entry's level \"" + key.substr(0, 16) + "\" is not a level number");
  const long level = std::strtol(key.c_str(), nullptr, 10);
  if (level > kMaxLevel) Bad("a star entry's level is beyond " + std::to_string(kMaxLevel));
  return static_cast<int>(level);
}

bool NameOk(const std::string& name) {
  return !name.empty() && name.size() <= kMaxSkinName &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

}  // namespace

std::string ProgressJson(const PlayerProgress& p) {
  nlohmann::ordered_json j;
  nlohmann::ordered_json stars = nlohmann::ordered_json::object();
  // The map runs in numeric order and ordered_json keeps insertion order, so level 2 is written
  // before level 10.
  for (const auto& [level, count] : p.stars) stars[std::to_string(level)] = count;
  j["stars"] = stars;
  j["skins"] = p.skins;
  j["skin"] = p.skin;
  j["sound"] = p.sound;
  j["music"] = p.music;
  j["vibration"] = p.vibration;
  j["reducedMotion"] = p.reducedMotion;
  return j.dump();
}

PlayerProgress ParseProgress(const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    // Turns the library's exception into SaveFormatError, so callers have one type to handle for
    // bad content.
    Bad("not JSON");
  }
  if (!j.is_object()) Bad("not a JSON object");
  PlayerProgress p;
  if (auto it = j.find("stars"); it != j.end()) {
    if (!it->is_object()) Bad("\"stars\" is not an object");
    for (const auto& [key, value] : it->items()) {
      const int level = LevelKey(key);
      // The type is tested before the value is read, so 3.0 or "3" is refused rather than
      // converted.
      if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > kMaxStars)
        Bad("the stars of level " + key + " are not 1 to 3");
      p.stars[level] = value.get<int>();
    }
  }
  if (auto it = j.find("skins"); it != j.end()) {
    if (!it->is_array()) Bad("\"skins\" is not a list");
    for (const auto& name : *it) {
      if (!name.is_string() || !NameOk(name.get<std::string>())) Bad("a skin name is not a short name");
      // A repeated name is dropped and the first one keeps its place in the purchase order.
      if (!p.Owns(name.get<std::string>())) p.skins.push_back(name.get<std::string>());
    }
  }
  if (auto it = j.find("skin"); it != j.end()) {
    if (!it->is_string()) Bad("\"skin\" is not a name");
    p.skin = it->get<std::string>();
    // Needs the skins list read above; checking earlier would refuse every skin but the free one.
    if (!p.Owns(p.skin)) Bad("the chosen skin is not owned");
  }
  p.sound = Flag(j, "sound", p.sound);
  p.music = Flag(j, "music", p.music);
  p.vibration = Flag(j, "vibration", p.vibration);
  p.reducedMotion = Flag(j, "reducedMotion", p.reducedMotion);
  return p;
}

}  // namespace progresscodec
