#include "game/save_system.h"

#include <vector>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/services/data_folder.h"
#include "engine/services/file_io.h"
#include "game/damaged_copy.h"

SaveSystem* SaveSystem::ins = nullptr;

SaveSystem::~SaveSystem() {
  if (ins == this) ins = nullptr;
}

void SaveSystem::Awake() { ins = this; }

void SaveSystem::ApplyKey(const SaveKey& key) {
  secret = key.key;
  addSecret = key.iv;
}

std::string SaveSystem::Since() const { return fmt::format("{}", time().realtimeSinceStartup()); }

bool SaveSystem::KeyUsable() const {
  const bool sized = secret.size() == 8 && addSecret.size() == 8;
  const bool set = std::any_of(secret.begin(), secret.end(), [](uint8_t b) { return b != 0; });
  if (!sized || !set) {
    engine::LogError("SaveSystem: the save key or initialisation vector is not set (8 bytes each, key not all "
                     "zero); the progress is not read or written");
    return false;
  }
  return true;
}

void SaveSystem::Start() {
  try {
    savePatch = engine::DataFolder::Path();
    folderKnown_ = true;
  } catch (const std::exception& e) {
    engine::LogError("SaveSystem: {}", e.what());
    return;
  }
  LoadJson();
}

std::string SaveSystem::encrypt(const std::string& text) const { return savecodec::Encrypt(text, secret, addSecret); }

std::string SaveSystem::decrypt(const std::string& text) const { return savecodec::Decrypt(text, secret, addSecret); }

void SaveSystem::LoadJson() {
  if (!KeyUsable()) return;
  const std::string path = SaveFilePath();
  // A temporary file left by a save that was cut short (a crash before its rename) is stale:
  // the record it held never became the save file.
  std::string error;
  if (engine::FileExists(path + ".tmp") && !engine::RemoveFile(path + ".tmp", error))
    engine::LogError("SaveSystem: {}", error);
  if (!engine::FileExists(path)) {
    CreateFileSave();
    return;
  }
  std::string text;
  const engine::ReadOutcome read = engine::ReadFileUpTo(path, savecodec::kMaxFileBytes, text, error);
  if (read != engine::ReadOutcome::kRead) {
    loadedFileDamaged_ = true;  // kept aside too, rather than overwritten unseen
    engine::LogError("SaveSystem: {}; it will be kept aside at the next save", error);
    return;
  }
  try {
    save = savecodec::ParseRecord(decrypt(text));
  } catch (const SaveFormatError& e) {
    loadedFileDamaged_ = true;
    engine::LogError("SaveSystem: {} does not decode ({}); it will be kept aside as {}-<time> at the next save",
                     path, e.what(), BadFilePrefix());
    return;
  }
  engine::LogDebug("{} Logic.LoadJson", Since());
}

void SaveSystem::CreateFileSave() {
  engine::LogDebug("{} Logic.CreateFileSave", Since());
  std::string error;
  if (!engine::CreateDirectories(savePatch + "/Save", error)) {
    engine::LogError("SaveSystem: {}", error);
    ++saveFailures_;
    return;
  }
  SaveJson();
}

void SaveSystem::SaveJson() {
  if (!folderKnown_) {
    engine::LogError("SaveSystem: the data folder is not known; the progress is not saved");
    ++saveFailures_;
    return;
  }
  if (!KeyUsable()) {
    ++saveFailures_;
    return;
  }
  const std::string path = SaveFilePath();
  std::string error;
  if (loadedFileDamaged_) {
    if (!KeepDamagedAside(error)) {
      engine::LogError("SaveSystem: {}; the progress is not saved so that the old file is not lost", error);
      ++saveFailures_;
      return;
    }
    loadedFileDamaged_ = false;
  }
  const std::string content = encrypt(savecodec::RecordJson(save));
  if (!engine::ReplaceFileAtomically(path, content, error, beforeReplace)) {
    engine::LogError("SaveSystem: {}", error);
    ++saveFailures_;
    return;
  }
  engine::LogDebug("{} Logic.SaveJson", Since());
}

bool SaveSystem::KeepDamagedAside(std::string& error) {
  std::string keptAs;
  if (!KeepDamagedCopy(SaveFilePath(), kKeptAside, keptAs, error)) return false;
  if (!keptAs.empty()) engine::LogError("SaveSystem: the damaged save file is kept as {}", keptAs);
  return true;
}
