#include "game/progress_store.h"

#include "engine/core/log.h"
#include "engine/services/data_folder.h"
#include "engine/services/file_io.h"
#include "game/damaged_copy.h"

ProgressStore* ProgressStore::ins = nullptr;

ProgressStore::~ProgressStore() {
  if (ins == this) ins = nullptr;
}

void ProgressStore::Awake() { ins = this; }

void ProgressStore::Start() {
  try {
    folder_ = engine::DataFolder::Path();
    folderKnown_ = true;
  } catch (const std::exception& e) {
    engine::LogError("ProgressStore: {}", e.what());
    return;
  }
  const std::string path = FilePath();
  std::string text, error;
  const engine::ReadOutcome read = engine::ReadFileUpTo(path, progresscodec::kMaxFileBytes, text, error);
  if (read == engine::ReadOutcome::kMissing) return;
  if (read != engine::ReadOutcome::kRead) {
    damagedAtLoad_ = damagedOnDisk_ = true;
    engine::LogError("ProgressStore: {}; it will be kept aside at the next save", error);
    return;
  }
  try {
    progress = progresscodec::ParseProgress(text);
  } catch (const SaveFormatError& e) {
    damagedAtLoad_ = damagedOnDisk_ = true;
    engine::LogError("ProgressStore: {} does not load ({}); stars and skins start afresh, and the file is kept "
                     "aside as {}.bad-<time> at the next save",
                     path, e.what(), path);
  }
}

bool ProgressStore::Save() {
  if (!folderKnown_) {
    engine::LogError("ProgressStore: the data folder is not known; the progress is not saved");
    ++saveFailures_;
    return false;
  }
  std::string error;
  if (!engine::CreateDirectories(folder_ + "/Save", error)) {
    engine::LogError("ProgressStore: {}", error);
    ++saveFailures_;
    return false;
  }
  if (damagedOnDisk_) {
    std::string keptAs;
    if (!KeepDamagedCopy(FilePath(), kKeptAside, keptAs, error)) {
      engine::LogError("ProgressStore: {}; the progress is not saved so that the old file is not lost", error);
      ++saveFailures_;
      return false;
    }
    if (!keptAs.empty()) engine::LogError("ProgressStore: the damaged progress file is kept as {}", keptAs);
    damagedOnDisk_ = false;
  }
  if (!engine::ReplaceFileAtomically(FilePath(), progresscodec::ProgressJson(progress), error, beforeReplace)) {
    engine::LogError("ProgressStore: {}", error);
    ++saveFailures_;
    return false;
  }
  return true;
}
