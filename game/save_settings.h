#pragma once
// Where the save key and initialisation vector come from: the environment variables
// JELLYRUN_SAVE_KEY and JELLYRUN_SAVE_IV (16 hex digits = 8 bytes each), else the scene's
// settings below. They are installation settings: every write and read of one installation
// must use the same pair. They are never written to a log.
#include <cstdint>
#include <string>
#include <vector>

struct SaveSettings {
  // Scene defaults. They make the file unreadable to a casual look, not secret: an
  // installation that wants its own pair sets the environment variables.
  std::string keyHex = "3a6b1f5c92d04e87";
  std::string ivHex = "c4e19a2b7d063f58";
};

struct SaveKey {
  std::vector<uint8_t> key;
  std::vector<uint8_t> iv;
};

// 16 hex digits (either case) to 8 bytes. Throws engine::Error naming `settingName` (never the
// value) when the text is not exactly 16 hex digits or is all zero (the unset value).
std::vector<uint8_t> ParseSaveKeyHex(const std::string& text, const std::string& settingName);

// The environment's values where set, else the scene's. Throws engine::Error on a malformed value.
SaveKey ResolveSaveKey(const SaveSettings& scene = {});
