/*
 * Keeps the progress record in memory and moves it to and from an encrypted file. Start finds the
 * data folder, makes the record file and loads; a missing file leads on to creating the folder and
 * a first save. Saving turns the record into text, encrypts it and hands it to the record file,
 * counting the outcome. ApplyKey has to come before Start, which loads once and gives up without a
 * usable key.
 */
#include "game/save_system.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/data_folder.h"
#include "engine/services/file_io.h"
#include "engine/services/record_file.h"

SaveSystem* SaveSystem::ins = nullptr;

SaveSystem::~SaveSystem() {
  // A newer instance may have taken ins over in its Awake, so it is cleared only while it still
  // points here.
  if (ins == this) ins = nullptr;
}

void SaveSystem::Awake() { ins = this; }

std::string SaveSystem::Since() const { return fmt::format("{}", time().realtimeSinceStartup()); }

bool SaveSystem::KeyUsable() const {
  if (!key_.Usable()) {
    engine::LogError(
        "SaveSystem: the save key or initialisation vector is not set (8 bytes each, key not all "
        "zero); the progress is not read or written");
    return false;
  }
  return true;
}

void SaveSystem::Start() {
  try {
    savePatch = engine::DataFolder::Path();
  } catch (const std::exception& e) {
    engine::LogError("SaveSystem: {}", e.what());
    // file_ stays null on this path, which is how SaveJson later knows to count a failure instead
    // of writing.
    return;
  }
  file_ = std::make_unique<engine::RecordFile>(SaveFilePath(), savecodec::kMaxFileBytes);
  LoadJson();
}

std::string SaveSystem::encrypt(const std::string& text) const {
  return savecodec::Encrypt(text, key_.Key(), key_.Iv());
}

std::string SaveSystem::decrypt(const std::string& text) const {
  return savecodec::Decrypt(text, key_.Key(), key_.Iv());
}

void SaveSystem::LoadJson() {
  if (!KeyUsable()) return;
  // The callback fills this local, and save takes it over only on kRecord, so a damaged file
  // leaves the scene's initial values in place.
  SaveData loaded;
  std::string reason;
  switch (file_->Load([&](const std::string& text) { loaded = savecodec::ParseRecord(decrypt(text)); }, reason)) {
    case engine::RecordFile::Loaded::kMissing: CreateFileSave(); return;
    case engine::RecordFile::Loaded::kDamaged:
      // The scene's initial record stays: the game starts afresh, and the file is kept.
      engine::LogError(
          "SaveSystem: {}; the game starts afresh and the file will be kept aside as {}-<time> at the "
          "next save",
          reason, file_->KeptAsidePrefix());
      onDamagedRecord.Invoke();
      return;
    case engine::RecordFile::Loaded::kRecord:
      save = loaded;
      engine::LogDebug("{} Logic.LoadJson", Since());
      return;
  }
}

void SaveSystem::CreateFileSave() {
  engine::LogDebug("{} Logic.CreateFileSave", Since());
  std::string error;
  if (!engine::CreateDirectories(savePatch + "/Save", error)) {
    engine::LogError("SaveSystem: {}", error);
    // Counted here because SaveJson, which counts its own failures, is not reached.
    ++saveFailures_;
    return;
  }
  SaveJson();
}

void SaveSystem::SaveJson() {
  if (!file_) {
    engine::LogError("SaveSystem: the data folder is not known; the progress is not saved");
    ++saveFailures_;
    return;
  }
  if (!KeyUsable()) {
    ++saveFailures_;
    return;
  }
  std::string error;
  // Handed over at every save, so a hook set after Start still takes effect.
  file_->beforeReplace = beforeReplace;
  // Compared after the write, so the message appears only for the save that changed the path.
  const std::string keptBefore = file_->KeptAsidePath();
  if (!file_->Write(encrypt(savecodec::RecordJson(save)), error)) {
    engine::LogError("SaveSystem: {}", error);
    ++saveFailures_;
    return;
  }
  if (file_->KeptAsidePath() != keptBefore)
    engine::LogError("SaveSystem: the damaged save file is kept as {}", file_->KeptAsidePath());
  ++savesWritten_;
  engine::LogDebug("{} Logic.SaveJson", Since());
}
