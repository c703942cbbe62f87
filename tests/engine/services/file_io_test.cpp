#include <gtest/gtest.h>

#include "engine/services/file_io.h"
#include "support/temp_dir.h"

TEST(ReplaceFileAtomically, WritesAndReplacesWholeContent) {
  TempDir dir;
  const std::string path = dir.Path() + "/f.txt";
  std::string error;
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "a much longer first content", error)) << error;
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "short", error)) << error;
  EXPECT_EQ(ReadFile(path), "short");
  EXPECT_FALSE(engine::FileExists(path + ".tmp"));
}

TEST(ReplaceFileAtomically, InterruptionBeforeRenameKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.Path() + "/f.txt";
  std::string error;
  ASSERT_TRUE(engine::ReplaceFileAtomically(path, "old", error));
  bool reached = false;
  EXPECT_FALSE(engine::ReplaceFileAtomically(path, "new", error, [&] {
    reached = true;
    EXPECT_EQ(ReadFile(path + ".tmp"), "new");  // fully written before the rename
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
