/*
 * Loads the progress record once at start and writes it back whole on request, leaving the file
 * handling to RecordFile. Awake publishes the instance, Start finds the folder and loads, and Save
 * works only after Start has created the file object. Failures are logged and play continues with
 * the record in memory.
 */
#include "game/progress_store.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/platform/data_folder.h"

ProgressStore* ProgressStore::ins = nullptr;

ProgressStore::~ProgressStore() {
  // Clears the pointer only if it still refers to this store, so one that has taken over since
  // stays reachable.
  if (ins == this) ins = nullptr;
}

void ProgressStore::Awake() { ins = this; }

void ProgressStore::Start() {
  std::string folder;
  try {
    folder = engine::DataFolder::Path();
  } catch (const std::exception& e) {
    engine::LogError("ProgressStore: {}", e.what());
    // file_ stays null here, which makes each later Save fail and be counted.
    return;
  }
  file_ = std::make_unique<engine::RecordFile>(folder + "/Save/Progress.json", progresscodec::kMaxFileBytes);
  PlayerProgress loaded;
  std::string reason;
  // Parsing goes into a local record, and progress is replaced only when the load reports a good
  // one.
  switch (file_->Load([&](const std::string& text) { loaded = progresscodec::ParseProgress(text); }, reason)) {
    case engine::RecordFile::Loaded::kMissing: return;
    case engine::RecordFile::Loaded::kDamaged:
      engine::LogError(
          "ProgressStore: {}; stars and skins start afresh, and the file is kept aside as {}-<time> at "
          "the next save",
          reason, file_->KeptAsidePrefix());
      return;
    case engine::RecordFile::Loaded::kRecord: progress = loaded; return;
  }
}

bool ProgressStore::Save() {
  if (!file_) {
    engine::LogError("ProgressStore: the data folder is not known; the progress is not saved");
    ++saveFailures_;
    return false;
  }
  std::string error;
  // Handed over at each save, so a hook set after Start still takes effect.
  file_->beforeReplace = beforeReplace;
  const std::string keptBefore = file_->KeptAsidePath();
  if (!file_->Write(progresscodec::ProgressJson(progress), error)) {
    engine::LogError("ProgressStore: {}", error);
    ++saveFailures_;
    return false;
  }
  // A path that changed during Write means this save moved the damaged file aside, so the message
  // is logged for that save only.
  if (file_->KeptAsidePath() != keptBefore)
    engine::LogError("ProgressStore: the damaged progress file is kept as {}", file_->KeptAsidePath());
  return true;
}
