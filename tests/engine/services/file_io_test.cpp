/*
 * Exercises file replacement, reading, directory creation and temporary-file cleanup on real files
 * in temporary folders. A replacement writes a temporary file beside the target and renames it
 * into place, so the tests list the folder to see what is left and use the hook before the rename
 * to stop half way. Cleanup goes by the process id in a temporary name, which is why a child is
 * forked just to obtain an id that is no longer running.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "engine/services/file_io.h"
#include "support/temp_dir.h"

namespace {

// The names in the folder other than `except`.
std::vector<std::string> OtherFiles(const std::string& folder, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename() != except) names.push_back(e.path().filename().string());
  return names;
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t pid = fork();
  // _exit leaves without running the exit handlers or flushing the stdio buffers that fork copied
  // from the test process.
  if (pid == 0) _exit(0);
  int status = 0;
  // Until it is reaped, the child stays a zombie whose id still counts as an existing process.
  waitpid(pid, &status, 0);
  return pid;
}

}  // namespace

TEST(ReplaceFileAtomically, WritesAndReplacesWholeContent) {
  TempDir dir;
  const std::string path = dir.Path() + "/f.txt";
  std::string error;
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "a much longer first content", error)) << error;
  // Shorter than the first content, so old bytes left behind the new ones would show in the
  // comparison.
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "short", error)) << error;
  EXPECT_EQ(ReadFile(path), "short");
  EXPECT_TRUE(OtherFiles(dir.Path(), "f.txt").empty());
}

TEST(ReplaceFileAtomically, InterruptionBeforeRenameKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.Path() + "/f.txt";
  std::string error;
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "old", error));
  bool reached = false;
  EXPECT_FALSE(engine::ReplaceFileAtomically(path, "new", error, [&] {
    reached = true;
    const auto temporary = OtherFiles(dir.Path(), "f.txt");
    EXPECT_EQ(temporary.size(), 1u);
    if (!temporary.empty()) {
      EXPECT_EQ(ReadFile(dir.Path() + "/" + temporary[0]), "new");  // fully written first
    }
    // A false result abandons the replacement before the rename: the outer call returns false and
    // the target still reads "old".
    return false;
  }));
  EXPECT_TRUE(reached);
  EXPECT_EQ(ReadFile(path), "old");
  // A later replacement still works over the stale temporary file.
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "newer", error)) << error;
  EXPECT_EQ(ReadFile(path), "newer");
}

TEST(FileIo, FailuresNameThePath) {
  TempDir dir;
  std::string error, content;
  EXPECT_FALSE(engine::ReplaceFileAtomically(dir.Path() + "/missing/f.txt", "x", error));
  EXPECT_NE(error.find("missing/f.txt"), std::string::npos) << error;
  EXPECT_FALSE(engine::ReadWholeFile(dir.Path() + "/nope", content, error));
  EXPECT_NE(error.find("nope"), std::string::npos) << error;
  EXPECT_TRUE(engine::CreateDirectories(dir.Path() + "/a/b", error));
  EXPECT_TRUE(engine::CreateDirectories(dir.Path() + "/a/b", error));  // existing is fine
}

TEST(ReplaceFileAtomically, EveryWriteHasATemporaryFileOfItsOwn) {
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) names.insert(engine::TemporaryFileFor("/d/f"));
  EXPECT_EQ(names.size(), 3u);
  // Finding the text at position 0 makes this a prefix check: in process 42 each name must start
  // with "/d/f.tmp.42.".
  for (const std::string& n : names) EXPECT_EQ(n.rfind("/d/f.tmp." + std::to_string(getpid()) + ".", 0), 0u) << n;
}

TEST(ReplaceFileAtomically, StaleTemporaryFilesOfEndedWritersAreRemoved) {
  TempDir dir;
  const std::string path = dir.Path() + "/f.txt";
  const std::string ended = path + ".tmp." + std::to_string(EndedProcess()) + ".1";
  // The parent process is still running, so its id stands for another live writer.
  const std::string live = path + ".tmp." + std::to_string(getppid()) + ".1";
  const std::string own = engine::TemporaryFileFor(path);
  for (const std::string& f : {path, path + ".tmp", ended, live, own, path + ".other"}) WriteFile(f, "x");
  engine::RemoveStaleTemporaryFiles(path);
  EXPECT_FALSE(engine::FileExists(ended));
  EXPECT_FALSE(engine::FileExists(path + ".tmp"));  // the single name of earlier versions
  EXPECT_TRUE(engine::FileExists(live));            // its writer may still rename it into place
  EXPECT_TRUE(engine::FileExists(own));
  EXPECT_TRUE(engine::FileExists(path));
  EXPECT_TRUE(engine::FileExists(path + ".other"));
}
