/*
 * Keeps a data folder to one process by holding a descriptor with an exclusive flock on a file
 * inside it. fd_ is the whole state: -1 when nothing is held, else the locked descriptor. The
 * process id in the file serves only the busy message; the lock itself decides.
 */
#include "engine/services/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/services/file_io.h"

namespace engine {

FolderLock::~FolderLock() { Release(); }

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file releases its lock
  fd_ = -1;
}

FolderLock::Outcome FolderLock::Acquire(const std::string& folder, std::string& error) {
  // flock belongs to the open file, not the process, so a second open here would be refused by our
  // own lock.
  Release();
  if (!CreateDirectories(folder, error)) return Outcome::kUnavailable;
  const std::string path = folder + "/" + kFileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = FileErrorReason("cannot open the lock file", path, errno);
    return Outcome::kUnavailable;
  }
  int rc = 0;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    std::string holder;
    if (err == EWOULDBLOCK) {
      char buf[32] = {};
      const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
      if (n > 0) holder = std::string(buf, static_cast<size_t>(n));
      while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    }
    ::close(fd);
    if (err != EWOULDBLOCK) {
      error = FileErrorReason("cannot lock the data folder", folder, err);
      return Outcome::kUnavailable;
    }
    error = "another game is using the data folder " + folder +
            (holder.empty() ? std::string() : " (process " + holder + ")") +
            "; only one game at a time can keep its progress there (close it, or pass another --data-dir)";
    return Outcome::kBusy;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Done only once the lock is held, so a refused process never wipes the holder's id. Emptying
  // first keeps no digits of a longer old id.
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  fd_ = fd;
  return Outcome::kHeld;
}

}  // namespace engine
