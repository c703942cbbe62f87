#pragma once
// One writer per data folder: an advisory lock (flock) on a file in the folder. The kernel
// releases it when the process ends in any way (a crash or a kill included), so a folder is
// never left locked by a game that is gone.
#include <string>

namespace engine {

class FolderLock {
 public:
  static constexpr const char* kFileName = "jellyrun.lock";

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Outcome {
    kHeld,         // this process holds the folder now
    kBusy,         // another process holds it
    kUnavailable,  // the folder or its lock file cannot be made (nothing can be saved there either)
  };
  // Takes the folder's lock, creating the folder and the lock file as needed, and writes this
  // process's id into the file. Unless kHeld, `error` names the folder (and the holder's
  // process id when it is known).
  Outcome Acquire(const std::string& folder, std::string& error);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace engine
