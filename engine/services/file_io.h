#pragma once
// Whole-file reads and crash-safe replacement of small files.
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

// "<what> <path>: <the system's text for err>", the reason a file operation gives.
std::string FileErrorReason(const std::string& what, const std::string& path, int err);

// Reads the whole file. Returns false with a reason (naming the path) on failure.
bool ReadWholeFile(const std::string& path, std::string& content, std::string& error);

// What ReadFileUpTo found.
enum class ReadOutcome { kRead, kMissing, kNotRegular, kTooLarge, kFailed };

// Reads the whole file when it is a regular file of at most `maxBytes` bytes; anything larger,
// or a directory, FIFO or device, is not read at all (so an oversized file costs no time or
// memory, and a FIFO cannot block). `error` names the path and the reason unless kRead.
ReadOutcome ReadFileUpTo(const std::string& path, size_t maxBytes, std::string& content, std::string& error);

// Creates the directory and its parents; an existing directory is fine.
bool CreateDirectories(const std::string& path, std::string& error);

// Replaces the file's content so that a crash or power loss at any moment leaves either the
// old or the new content: writes a temporary file of this writer's own in the same folder
// (TemporaryFileFor), flushes it to disk, renames it over `path` and flushes the folder. Two
// writers of one file never share a temporary file, so neither renames the other's half-written
// one. `beforeRename`, when set, runs between the flush and the rename; returning false
// abandons the replacement there (used to simulate an interruption).
bool ReplaceFileAtomically(const std::string& path, const std::string& content, std::string& error,
                           const std::function<bool()>& beforeRename = {});

// "<path>.tmp.<process id>.<n>", a name no other writer (another process, or another call of
// this one) uses at the same time.
std::string TemporaryFileFor(const std::string& path);

// Removes the temporary files of `path` that processes no longer running left behind (a crash
// before the rename), and the plain "<path>.tmp" of earlier versions. Those of live processes
// stay: they may be renamed into place at any moment.
void RemoveStaleTemporaryFiles(const std::string& path);

// Renames `from` to `to`, replacing `to`.
bool RenameFile(const std::string& from, const std::string& to, std::string& error);

bool FileExists(const std::string& path);

// Removes the file; a missing file is fine.
bool RemoveFile(const std::string& path, std::string& error);

// Storage that keeps files in memory until they are copied out (a browser page's) sets a
// hook here; it runs after every completed write of a data file (a replaced file, an
// appended line). Empty by default.
void SetFileWrittenHook(std::function<void()> hook);
void NotifyFileWritten();

}  // namespace engine
