#pragma once
// Where the save key and initialisation vector come from: the environment variables
// JELLYRUN_SAVE_KEY and JELLYRUN_SAVE_IV (16 hex digits = 8 bytes each), else the scene's
// settings below. They are installation settings: every write and read of one installation
// must use the same pair. They are never written to a log.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct SaveSettings {
  // Scene defaults. They make the file unreadable to a casual look, not secret: an
  // installation that wants its own pair sets the environment variables.
  std::string keyHex = "3a6b1f5c92d04e87";
  std::string ivHex = "c4e19a2b7d063f58";
};

// The save file's DES key and initialisation vector, 8 bytes each. Held whole, and set only
// whole: made by ResolveSaveKey (or from two parsed settings); never logged.
class SaveKey {
 public:
  SaveKey() = default;  // unset: a store with it reads and writes nothing
  SaveKey(std::vector<uint8_t> key, std::vector<uint8_t> iv) : key_(std::move(key)), iv_(std::move(iv)) {}

  const std::vector<uint8_t>& Key() const { return key_; }
  const std::vector<uint8_t>& Iv() const { return iv_; }
  // 8 bytes each and the key not all zero (the unset value).
  bool Usable() const;

 private:
  std::vector<uint8_t> key_;
  std::vector<uint8_t> iv_;
};

// 16 hex digits (either case) to 8 bytes. Throws engine::Error naming `settingName` (never the
// value) when the text is not exactly 16 hex digits or is all zero (the unset value).
std::vector<uint8_t> ParseSaveKeyHex(const std::string& text, const std::string& settingName);

// The environment's values where set, else the scene's. Throws engine::Error on a malformed value.
SaveKey ResolveSaveKey(const SaveSettings& scene = {});
