/*
 * Reads, replaces, renames and removes whole files by path, mostly answering with a result plus an
 * error text built from errno. The central path is ReplaceFileAtomically: it writes under a name
 * from TemporaryFileFor, flushes, renames and then calls the written hook.
 * RemoveStaleTemporaryFiles later takes that same name apart to find the writer's process id, so
 * the two must agree on its format. The state shared between calls is the hook and the counter
 * behind the temporary names.
 */
#include "engine/services/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace engine {

std::string FileErrorReason(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

namespace {

// "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".", so the result can always be opened as
// a folder name.
std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// write may take fewer bytes than asked, so it goes on from where the last call stopped. On false
// errno is still that of the failed write, which the caller reports.
bool WriteAll(int fd, const std::string& content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Built at the first call, so the hook can be set even while other static objects are being
// constructed.
std::function<void()>& FileWrittenHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetFileWrittenHook(std::function<void()> hook) { FileWrittenHook() = std::move(hook); }

void NotifyFileWritten() {
  // Calling an empty std::function would throw.
  if (FileWrittenHook()) FileWrittenHook()();
}

// True for a directory too; a link whose target is gone counts as missing.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = FileErrorReason("cannot open", path, errno);
    return false;
  }
  content.clear();
  char buf[4096];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  // Kept before fclose, which may change errno.
  const int err = errno;
  std::fclose(f);
  if (failed) {
    error = FileErrorReason("cannot read", path, err);
    return false;
  }
  return true;
}

ReadOutcome ReadFileUpTo(const std::string& path, size_t maxBytes, std::string& content, std::string& error) {
  content.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    error = FileErrorReason("cannot open", path, err);
    // A folder on the way that is a file: the file does not exist either.
    return err == ENOENT || err == ENOTDIR ? ReadOutcome::kMissing : ReadOutcome::kFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + " is not a regular file";
    return ReadOutcome::kNotRegular;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = path + " is " + std::to_string(st.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
            " bytes such a file can hold";
    return ReadOutcome::kTooLarge;
  }
  // The path may have become a FIFO since the check above; O_NONBLOCK keeps the open from waiting
  // for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = FileErrorReason("cannot open", path, errno);
    return ReadOutcome::kFailed;
  }
  // Read one byte past the bound, so a file that grew since the check is still caught.
  std::string buf(maxBytes + 1, '\0');
  size_t got = 0;
  // With maxBytes 100 the buffer holds 101: a file of 100 ends on a read of 0 with got at 100,
  // while one grown to 150 fills the buffer and is refused below.
  while (got < buf.size()) {
    const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = FileErrorReason("cannot read", path, errno);
      ::close(fd);
      return ReadOutcome::kFailed;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > maxBytes) {
    error = path + " is more than the " + std::to_string(maxBytes) + " bytes such a file can hold";
    return ReadOutcome::kTooLarge;
  }
  buf.resize(got);
  // Filled only on success; on the other outcomes content stays empty.
  content = std::move(buf);
  return ReadOutcome::kRead;
}

bool RemoveFile(const std::string& path, std::string& error) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    error = FileErrorReason("cannot remove", path, errno);
    return false;
  }
  return true;
}

bool CreateDirectories(const std::string& path, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The return value is also false for a directory that already exists, so only ec tells a
  // failure.
  if (ec) {
    error = "cannot create directory " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool RenameFile(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = FileErrorReason("cannot rename " + from + " to", to, errno);
    return false;
  }
  return true;
}

// The process id separates processes and the atomic counter separates calls and threads: the first
// call in process 812 for "a.json" gives "a.json.tmp.812.1".
std::string TemporaryFileFor(const std::string& path) {
  static std::atomic<unsigned long> counter{0};
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

void RemoveStaleTemporaryFiles(const std::string& path) {
  const std::filesystem::path file(path);
  const std::string legacy = file.filename().string() + ".tmp";
  const std::string prefix = legacy + ".";
  // If the folder cannot be opened, the iterator starts at its end and the loop does nothing.
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(file.parent_path().empty() ? "." : file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    bool stale = name == legacy;
    if (!stale && name.rfind(prefix, 0) == 0) {
      // The writer's process id follows the prefix; a process that no longer exists is stale.
      const std::string rest = name.substr(prefix.size());
      // strtol stops at the dot, so "812.1" gives 812; a rest that is no number gives 0, which is
      // never taken as stale.
      const long pid = std::strtol(rest.c_str(), nullptr, 10);
#ifdef __EMSCRIPTEN__
      // A page's files are its own (one program per page): any earlier writer has ended.
      stale = pid > 0;
#else
      // Signal 0 delivers nothing and only asks whether the process exists. EPERM means it does,
      // under another user, so only ESRCH counts. This process's own files stay, as one of its
      // writes may be under way.
      stale = pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
    }
    if (stale) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string& error,
                           const std::function<bool()>& beforeRename) {
  const std::string tmp = TemporaryFileFor(path);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = FileErrorReason("cannot create", tmp, errno);
    return false;
  }
  // Without the flush before the rename, a power loss could leave the final name on a file whose
  // data never reached the disk.
  if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
    error = FileErrorReason("cannot write", tmp, errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return false;
  }
  // Some file systems report a delayed write error only at close, so the old file is not replaced
  // until this succeeds.
  if (::close(fd) != 0) {
    error = FileErrorReason("cannot write", tmp, errno);
    ::unlink(tmp.c_str());
    return false;
  }
  if (beforeRename && !beforeRename()) {
    error = "replacement of " + path + " interrupted before the rename";
    return false;  // the temporary file stays, as after a crash
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = FileErrorReason("cannot replace", path, errno);
    ::unlink(tmp.c_str());
    return false;
  }
  // Flush the folder so that the rename itself survives a power loss.
  const int dir = ::open(ParentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is already in place here, so a folder that cannot be opened does not make the
  // call fail.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  NotifyFileWritten();
  return true;
}

}  // namespace engine
