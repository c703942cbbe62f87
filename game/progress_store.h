#pragma once
// The store of the second progress record (stars, skins, switches; see player_progress.h) in
// "<folder>/Save/Progress.json", kept as the level record is: loaded at its first frame, right
// after the level record; a missing file is a fresh record; a file that does not load is kept
// aside at the next save (as "Progress.json.bad-<UTC time>") and play goes on from a fresh
// record; every Save() replaces the file atomically.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/services/record_file.h"
#include "game/player_progress.h"

class ProgressStore : public engine::Component {
 public:
  PlayerProgress progress;
  static ProgressStore* ins;

  ~ProgressStore() override;
  // After the level record's store (-1000), before the game flow controller.
  int ExecutionOrder() const override { return -990; }
  void Awake() override;
  void Start() override;

  // Writes the whole record; false (and an error line) when nothing could be written.
  bool Save();
  std::string FilePath() const { return file_ ? file_->Path() : std::string(); }
  int SaveFailures() const { return saveFailures_; }
  // True when the file found at the start did not load.
  bool LoadedDamaged() const { return file_ && file_->FoundDamaged(); }

  // Test seam, as the level record's: runs before the new file is renamed into place.
  std::function<bool()> beforeReplace;

 private:
  std::unique_ptr<engine::RecordFile> file_;  // made when the data folder is known
  int saveFailures_ = 0;
};
