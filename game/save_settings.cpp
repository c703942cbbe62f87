/*
 * Builds the save key pair from hex text. Each half is chosen on its own, environment before
 * scene, so the two can come from different sources. Both go through the same parser, and a bad
 * value throws before a SaveKey is made.
 */
#include "game/save_settings.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/error.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<uint8_t> FromSetting(const char* envName, const std::string& sceneValue, const char* sceneName) {
  // Any non-null result wins, even an empty one, which then throws on its length instead of
  // falling back to the scene.
  if (const char* env = std::getenv(envName)) return ParseSaveKeyHex(env, envName);
  return ParseSaveKeyHex(sceneValue, sceneName);
}

}  // namespace

std::vector<uint8_t> ParseSaveKeyHex(const std::string& text, const std::string& settingName) {
  if (text.size() != 16)
    throw engine::Error(settingName + " must be 16 hex digits (8 bytes); it has " + std::to_string(text.size()) +
                        " characters");
  std::vector<uint8_t> bytes(8);
  bool allZero = true;
  for (size_t i = 0; i < 8; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0)
      throw engine::Error(settingName + " must be 16 hex digits (8 bytes); it has other characters");
    // The first digit is the high half: "3a" gives 3 * 16 + 10 = 58.
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    allZero = allZero && bytes[i] == 0;
  }
  if (allZero) throw engine::Error(settingName + " is all zero, which is the unset value; choose another");
  return bytes;
}

bool SaveKey::Usable() const {
  // A default-made key fails on size. An all-zero vector passes here, though ParseSaveKeyHex
  // refuses one.
  return key_.size() == 8 && iv_.size() == 8 && std::any_of(key_.begin(), key_.end(), [](uint8_t b) { return b != 0; });
}

SaveKey ResolveSaveKey(const SaveSettings& scene) {
  return SaveKey(FromSetting("JELLYRUN_SAVE_KEY", scene.keyHex, "the scene's save key"),
                 FromSetting("JELLYRUN_SAVE_IV", scene.ivHex, "the scene's save initialisation vector"));
}
