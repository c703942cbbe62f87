/*
 * Runs the save command in process and checks its exit code and the text it writes to each stream.
 * The fixture supplies a temporary data folder and the key and IV used to encode records; a test
 * writes a file there, passes the command's words to RunSaveCommand and compares the result. The
 * last test first sends whole command lines through SaveCommandWords, which picks out those meant
 * for the save command, and runs what it returns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/save_command.h"
#include "game/save_codec.h"
#include "game/save_settings.h"
#include "support/temp_dir.h"

namespace {

struct Result {
  int code;
  std::string out, err;
};

// The words start at "save", without a program name in front.
Result Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunSaveCommand(args, out, err);
  return {code, out.str(), err.str()};
}

class SaveCommandTest : public ::testing::Test {
 protected:
  std::string SaveFile() const { return dir.Path() + "/Save/Save.save"; }
  // The Save folder appears only on this call, so a test can check the missing file case before
  // calling it.
  void Put(const std::string& content) {
    std::filesystem::create_directories(dir.Path() + "/Save");
    WriteFile(SaveFile(), content);
  }
  // Members are built in declaration order, so both variables are handled before ResolveSaveKey
  // runs for `key` below.
  ScopedEnv keyEnv{"JELLYRUN_SAVE_KEY", nullptr};
  ScopedEnv ivEnv{"JELLYRUN_SAVE_IV", nullptr};
  TempDir dir;
  SaveKey key = ResolveSaveKey();
};

// The first newline must also be the last character. The empty check is needed because for "" both
// find's npos and size() - 1 are the largest size_t and would compare equal.
bool OneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

}  // namespace

TEST_F(SaveCommandTest, ShowsTheRecordAsOneJsonLine) {
  Put(savecodec::EncodeFile({12, 3}, key.Key(), key.Iv()));
  const Result r = Command({"save", "show", "--data-dir", dir.Path()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "{\"level\":12,\"money\":3}\n");
  EXPECT_EQ(r.err, "");

  // Without --data-dir the default folder is used.
  ScopedEnv xdg("XDG_DATA_HOME", dir.Path().c_str());
  // The record here is level 2, not the 12 stored above, so the output shows which folder was
  // read.
  std::filesystem::create_directories(dir.Path() + "/jellyrun/Save");
  WriteFile(dir.Path() + "/jellyrun/Save/Save.save", savecodec::EncodeFile({2, 0}, key.Key(), key.Iv()));
  EXPECT_EQ(Command({"save", "show"}).out, "{\"level\":2,\"money\":0}\n");
}

TEST_F(SaveCommandTest, MissingDamagedAndMisconfiguredExitWithAReason) {
  Result r = Command({"save", "show", "--data-dir", dir.Path()});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("no save file"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Save"));  // reads only: creates nothing

  // Encrypted under the right key, so decryption works and the cut-off JSON is what fails.
  const std::string damaged = savecodec::Encrypt("{\"level\":", key.Key(), key.Iv());
  Put(damaged);
  r = Command({"save", "show", "--data-dir", dir.Path()});
  EXPECT_EQ(r.code, 4);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("bad JSON"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(SaveFile()), damaged);
  EXPECT_FALSE(std::filesystem::exists(SaveFile() + ".bad"));
  EXPECT_EQ(r.out, "");

  // Another installation's key: damaged, and the message shows neither key.
  ScopedEnv other("JELLYRUN_SAVE_KEY", "a1b2c3d4e5f60718");
  // `key` was resolved before the variable changed, so the file is written under the old key while
  // the command resolves the new one.
  Put(savecodec::EncodeFile({1, 1}, key.Key(), key.Iv()));
  r = Command({"save", "show", "--data-dir", dir.Path()});
  EXPECT_EQ(r.code, 4);
  EXPECT_EQ(r.err.find("a1b2c3d4e5f60718"), std::string::npos);
  EXPECT_EQ(r.err.find(SaveSettings{}.keyHex), std::string::npos);

  // The same file is still in place, yet the code is 3 and not 4: a malformed key is told apart
  // from a damaged record.
  ScopedEnv malformed("JELLYRUN_SAVE_KEY", "xyz");
  r = Command({"save", "show", "--data-dir", dir.Path()});
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(OneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("JELLYRUN_SAVE_KEY"), std::string::npos);
}

TEST_F(SaveCommandTest, UsageErrorsExit2AndNameTheWord) {
  struct Case {
    std::vector<std::string> args;
    std::string named;  // what the message must mention
  } cases[] = {
      {{"save"}, "subcommand"},
      {{"save", "bogus"}, "\"bogus\""},
      {{"save", "show", "--data-dir"}, "--data-dir"},
      {{"save", "show", "--data-dir", ""}, "empty"},
      {{"save", "show", "--data-dir", "  "}, "empty"},
      {{"save", "show", "--bogus"}, "--bogus"},
  };
  for (const Case& c : cases) {
    const Result r = Command(c.args);
    EXPECT_EQ(r.code, 2) << c.args.back();
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
  EXPECT_EQ(Command({"save", "--help"}).code, 0);
}

TEST_F(SaveCommandTest, DataFolderOptionBeforeOrAfterSave) {
  Put(savecodec::EncodeFile({7, 1}, key.Key(), key.Iv()));
  const std::string d = dir.Path();
  for (const auto& words : std::vector<std::vector<std::string>>{{"--data-dir", d, "save", "show"},
                                                                 {"--data-dir=" + d, "save", "show"},
                                                                 {"save", "--data-dir", d, "show"},
                                                                 {"save", "show", "--data-dir", d}}) {
    // The folder must survive in the returned words, because Command gets nothing else that leads
    // it to level 7.
    const auto save = SaveCommandWords(words);
    ASSERT_TRUE(save) << words[0];
    EXPECT_EQ(save->front(), "save");
    const Result r = Command(*save);
    EXPECT_EQ(r.code, 0) << words[0] << ": " << r.err;
    EXPECT_EQ(r.out, "{\"level\":7,\"money\":1}\n");
  }
  // The game's own command lines stay the game's.
  for (const auto& words : std::vector<std::vector<std::string>>{{},
                                                                 {"--headless"},
                                                                 {"--data-dir", d},
                                                                 {"--data-dir", d, "--headless"},
                                                                 {"--level", "save"},
                                                                 {"--data-dir"},
                                                                 {"--seed", "3", "save", "show"}})
    EXPECT_FALSE(SaveCommandWords(words)) << words.size();
}
