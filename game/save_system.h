#pragma once
// The progress store: one record (level, money) in an encrypted file in the persistent data
// folder, "<folder>/Save/Save.save". Loaded (or created) at its first frame, before the game
// flow controller's first frame; written whole whenever the level changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/services/record_file.h"
#include "game/save_codec.h"
#include "game/save_settings.h"

class SaveSystem : public engine::Component {
 public:
  // The persistent data folder; assigned at the first frame.
  std::string savePatch;
  // The record in memory; the scene sets its initial values (used when there is no file).
  SaveData save;

  // The single instance, set on creation.
  static SaveSystem* ins;

  ~SaveSystem() override;

  // Runs before the other components' first frames.
  int ExecutionOrder() const override { return -1000; }
  void Awake() override;
  void Start() override;

  // Writes the whole record to the save file, replacing it atomically. A file that did not
  // hold a valid record at load is first kept aside as "Save.save.bad-<UTC time>"; only the
  // newest kKeptAside of those are kept.
  void SaveJson();

  static constexpr int kKeptAside = engine::RecordFile::kKeptAside;

  // Fires once, at the load, when the save file did not hold a valid record: the game then
  // starts afresh from the scene's initial record, and the damaged file is kept aside at the
  // next save. Connect it to tell the player their progress could not be read.
  engine::Event<> onDamagedRecord;
  // True when the load found a damaged record (for whoever is connected after the load).
  bool FoundDamagedRecord() const { return file_ && file_->FoundDamaged(); }
  // Where the damaged file went, once it was moved aside; empty before.
  std::string KeptAsidePath() const { return file_ ? file_->KeptAsidePath() : std::string(); }

  // The key pair from the environment or the scene settings (see ResolveSaveKey); until it
  // is applied the store reads and writes nothing.
  void ApplyKey(const SaveKey& key) { key_ = key; }

  // Saves (the creation of the first file included) that wrote nothing; the game goes on
  // without them, the program reports them at its end.
  int SaveFailures() const { return saveFailures_; }
  // Saves that replaced the file.
  int SavesWritten() const { return savesWritten_; }

  std::string SaveFilePath() const { return savePatch + "/Save/Save.save"; }
  // Prefix of the damaged files kept aside.
  std::string BadFilePrefix() const { return SaveFilePath() + ".bad"; }

  // Test seam: runs between writing the new file and renaming it into place; returning
  // false abandons the save there, as a crash would.
  std::function<bool()> beforeReplace;

 private:
  void LoadJson();
  void CreateFileSave();
  std::string encrypt(const std::string& text) const;
  std::string decrypt(const std::string& text) const;
  bool KeyUsable() const;
  std::string Since() const;

  SaveKey key_;                               // never logged
  std::unique_ptr<engine::RecordFile> file_;  // made when the data folder is known
  int saveFailures_ = 0;
  int savesWritten_ = 0;
};
