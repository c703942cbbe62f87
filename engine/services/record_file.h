#pragma once
// One small record kept in a file of its own and written whole. It guards the record against
// the ways a file goes wrong:
// - a file that does not read as a valid record (damaged, cut, too large, not a file) is kept
//   aside under "<path>.bad-<UTC time>" before anything overwrites it, the newest kKeptAside
//   of them only, and the damage is remembered so that the player can be told;
// - every write goes through a temporary file of the writer's own and a rename, so a crash or
//   a second writer leaves either the old or the new content, never a mix;
// - temporary files that writers which died left behind are cleared at the next load.
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class RecordFile {
 public:
  // `maxBytes`: the largest file a valid record makes; a larger one is damaged without being read.
  RecordFile(std::string path, size_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {}

  enum class Loaded { kRecord, kMissing, kDamaged };
  // Reads the file and hands its text to `decode`, which takes the record it holds or throws
  // (any std::exception) when the text is not a valid record. A damaged file stays where it
  // is until the next Write moves it aside; `reason` then says what is wrong (naming the path,
  // never the content).
  Loaded Load(const std::function<void(const std::string& text)>& decode, std::string& reason);

  // Replaces the file with `content`; a damaged file found by Load is first kept aside (and
  // when that fails nothing is written, so that it is not lost). Creates the file's folder.
  bool Write(const std::string& content, std::string& error);

  // True once Load found a damaged record; stays true for the life of this object, after the
  // file was moved aside too. The signal for telling the player that the progress was lost.
  bool FoundDamaged() const { return foundDamaged_; }
  // The path the damaged file was moved to, once it was; empty before.
  const std::string& KeptAsidePath() const { return keptAside_; }

  const std::string& Path() const { return path_; }
  // The damaged files kept aside are named this, then "-<UTC time>".
  std::string KeptAsidePrefix() const { return path_ + ".bad"; }

  static constexpr int kKeptAside = 5;

  // Test seam: runs between writing the temporary file and renaming it into place; returning
  // false abandons the write there, as a crash would.
  std::function<bool()> beforeReplace;

 private:
  bool KeepDamagedAside(std::string& error);

  std::string path_;
  size_t maxBytes_;
  bool foundDamaged_ = false;
  bool damagedOnDisk_ = false;  // found damaged and not yet moved aside
  std::string keptAside_;
};

}  // namespace engine
