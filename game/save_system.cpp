#include "game/save_system.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/data_folder.h"
#include "engine/services/file_io.h"

SaveSystem* SaveSystem::ins = nullptr;

SaveSystem::~SaveSystem() {
  if (ins == this) ins = nullptr;
}

void SaveSystem::Awake() { ins = this; }

std::string SaveSystem::Since() const { return fmt::format("{}", time().realtimeSinceStartup()); }

bool SaveSystem::KeyUsable() const {
  if (!key_.Usable()) {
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

std::string SaveSystem::encrypt(const std::string& text) const { return savecodec::Encrypt(text, key_.Key(), key_.Iv()); }

std::string SaveSystem::decrypt(const std::string& text) const { return savecodec::Decrypt(text, key_.Key(), key_.Iv()); }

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

// Moves the damaged save file to "Save.save.bad-<UTC time>" (never over an earlier one), then
// removes the oldest kept files beyond kKeptAside.
bool SaveSystem::KeepDamagedAside(std::string& error) {
  const std::string path = SaveFilePath();
  if (!engine::FileExists(path)) return true;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  const std::string stamp = fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                                        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  std::string target = BadFilePrefix() + "-" + stamp;
  for (int n = 1; engine::FileExists(target); ++n) target = fmt::format("{}-{}-{:03}", BadFilePrefix(), stamp, n);
  if (!engine::RenameFile(path, target, error)) return false;
  engine::LogError("SaveSystem: the damaged save file is kept as {}", target);

  // The stamps sort by time; the plain ".bad" of earlier versions sorts first, as the oldest.
  std::vector<std::string> kept;
  std::error_code ec;
  const std::string folder = savePatch + "/Save";
  const std::string prefix = std::filesystem::path(BadFilePrefix()).filename().string();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end());
  for (size_t i = 0; i + kKeptAside < kept.size(); ++i) {
    std::string ignored;
    engine::RemoveFile(folder + "/" + kept[i], ignored);
  }
  return true;
}
