#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "engine/services/file_io.h"
#include "game/save_system.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

const SaveSettings kSettings{"0f1e2d3c4b5a6978", "8877665544332211"};

class SaveSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::DataFolder::Set(dir.Path()); }
  void TearDown() override { engine::DataFolder::Set(""); }

  // A scene with the store; `initial` is the scene's initial record. Runs the first frame.
  SaveSystem* Start(engine::Scene& scene, SaveData initial = {0, 0}) {
    auto* store = scene.CreateObject("Save")->AddComponent<SaveSystem>();
    store->ApplyKey(key);
    store->save = initial;
    engine::HeadlessRunner(scene).Frame();
    return store;
  }
  std::string SaveFile() const { return dir.Path() + "/Save/Save.save"; }
  SaveData OnDisk() const { return savecodec::DecodeFile(ReadFile(SaveFile()), key.Key(), key.Iv()); }
  void PutFile(const std::string& content) {
    std::filesystem::create_directories(dir.Path() + "/Save");
    WriteFile(SaveFile(), content);
  }

  TempDir dir;
  SaveKey key{ParseSaveKeyHex(kSettings.keyHex, "k"), ParseSaveKeyHex(kSettings.ivHex, "iv")};
  engine::LogCapture log;
};

// The damaged files kept aside, oldest first.
std::vector<std::string> KeptAside(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("Save.save.bad", 0) == 0) names.push_back(folder + "/" + name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& suffix) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() >= suffix.size() &&
        lines[i].compare(lines[i].size() - suffix.size(), suffix.size(), suffix) == 0)
      return i;
  return lines.size();
}

}  // namespace

TEST_F(SaveSystemTest, FirstStartCreatesTheFolderAndFileFromTheInitialRecord) {
  engine::Scene scene;
  SaveSystem* store = Start(scene, {3, 9});
  EXPECT_EQ(SaveSystem::ins, store);
  EXPECT_EQ(store->savePatch, dir.Path());
  EXPECT_EQ(OnDisk(), (SaveData{3, 9}));
  const auto lines = log.Lines();
  const size_t created = IndexOf(lines, " Logic.CreateFileSave"), saved = IndexOf(lines, " Logic.SaveJson");
  ASSERT_LT(created, lines.size());
  ASSERT_LT(saved, lines.size());
  EXPECT_LT(created, saved);
  EXPECT_EQ(IndexOf(lines, " Logic.LoadJson"), lines.size());
  // The line begins with the time since start as a number.
  EXPECT_NO_THROW(std::stof(lines[created]));
}

TEST_F(SaveSystemTest, LoadsAnExistingRecordAndSavesChanges) {
  PutFile(savecodec::EncodeFile({17, 250}, key.Key(), key.Iv()));
  engine::Scene scene;
  SaveSystem* store = Start(scene, {0, 0});
  EXPECT_EQ(store->save, (SaveData{17, 250}));
  EXPECT_TRUE(log.Contains(" Logic.LoadJson"));
  EXPECT_FALSE(log.Contains("Logic.CreateFileSave"));
  store->save.level = 18;
  store->SaveJson();
  EXPECT_EQ(OnDisk(), (SaveData{18, 250}));
  for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/Save"))
    EXPECT_EQ(e.path().filename().string(), "Save.save");  // no temporary file left
}

TEST_F(SaveSystemTest, DamagedFileKeepsTheInitialRecordAndIsKeptAside) {
  const SaveKey otherKey{ParseSaveKeyHex("1111111111111111", "k"), key.Iv()};
  const std::string damaged[] = {
      "@@@@",                                                        // bad Base64
      savecodec::Base64Encode(savecodec::Bytes(5, 1)),               // bad length
      savecodec::EncodeFile({4, 4}, otherKey.Key(), otherKey.Iv()),  // bad padding (another key)
      savecodec::Encrypt("{level:4}", key.Key(), key.Iv()),          // bad JSON
  };
  for (const std::string& content : damaged) {
    for (const std::string& kept : KeptAside(dir.Path() + "/Save")) std::filesystem::remove(kept);
    PutFile(content);
    log.Clear();
    engine::Scene scene;
    SaveSystem* store = Start(scene, {0, 5});
    EXPECT_EQ(store->save, (SaveData{0, 5})) << content;
    EXPECT_FALSE(log.Contains("Logic.LoadJson"));
    EXPECT_TRUE(log.Contains("does not hold a valid record")) << content;
    EXPECT_TRUE(store->FoundDamagedRecord());
    for (const std::string& line : log.Lines()) {
      EXPECT_EQ(line.find(kSettings.keyHex), std::string::npos);
      EXPECT_EQ(line.find(kSettings.ivHex), std::string::npos);
    }
    EXPECT_EQ(ReadFile(SaveFile()), content);  // nothing moved until the next save

    store->save.level = 1;
    store->SaveJson();
    auto kept = KeptAside(dir.Path() + "/Save");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), content);
    EXPECT_EQ(OnDisk(), (SaveData{1, 5}));
    store->SaveJson();  // the kept file is not overwritten by later saves
    kept = KeptAside(dir.Path() + "/Save");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), content);
  }
}

TEST_F(SaveSystemTest, EveryDamagedFileIsKeptUpToABound) {
  const std::string folder = dir.Path() + "/Save";
  for (int i = 0; i < SaveSystem::kKeptAside + 2; ++i) {
    PutFile("damaged " + std::to_string(i));
    engine::Scene scene;
    SaveSystem* store = Start(scene, {0, 0});
    store->SaveJson();
    const auto kept = KeptAside(folder);
    ASSERT_EQ(kept.size(), static_cast<size_t>(std::min(i + 1, SaveSystem::kKeptAside)));
    // The newest is the one just kept; a second mistake never replaces the first record.
    EXPECT_EQ(ReadFile(kept.back()), "damaged " + std::to_string(i));
    EXPECT_EQ(ReadFile(kept.front()), "damaged " + std::to_string(std::max(0, i + 1 - SaveSystem::kKeptAside)));
  }
}

TEST_F(SaveSystemTest, AnOversizedOrSpecialSaveFileIsNotReadButKeptAsideAndTheGameStartsFresh) {
  const std::string folder = dir.Path() + "/Save";
  // Larger than any record could be: refused by its size, not read into memory.
  PutFile(std::string(savecodec::kMaxFileBytes + 1, 'A'));
  {
    engine::Scene scene;
    SaveSystem* store = Start(scene, {0, 7});
    EXPECT_EQ(store->save, (SaveData{0, 7}));
    EXPECT_TRUE(log.Contains("bytes"));
    store->save.level = 1;
    store->SaveJson();
    EXPECT_EQ(OnDisk(), (SaveData{1, 7}));
    const auto kept = KeptAside(folder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(kept[0]), savecodec::kMaxFileBytes + 1);
  }
  // A FIFO in the save file's place would block a read: it is moved aside unread.
  std::filesystem::remove(SaveFile());
  ASSERT_EQ(::mkfifo(SaveFile().c_str(), 0644), 0);
  {
    engine::Scene scene;
    SaveSystem* store = Start(scene, {0, 0});
    EXPECT_TRUE(log.Contains("not a regular file"));
    store->save.level = 2;
    store->SaveJson();
    EXPECT_EQ(OnDisk(), (SaveData{2, 0}));
    EXPECT_EQ(KeptAside(folder).size(), 2u);
  }
}

TEST_F(SaveSystemTest, InterruptedSaveLeavesTheOldRecord) {
  engine::Scene scene;
  SaveSystem* store = Start(scene, {2, 0});
  store->beforeReplace = [] { return false; };
  store->save.level = 3;
  log.Clear();
  EXPECT_EQ(store->SaveFailures(), 0);
  store->SaveJson();
  EXPECT_EQ(OnDisk(), (SaveData{2, 0}));
  EXPECT_FALSE(log.Contains("Logic.SaveJson"));
  EXPECT_TRUE(log.Contains("interrupted"));
  EXPECT_EQ(store->SaveFailures(), 1);  // counted, so that the program can report it

  // The next start reads the old record; the half-done save never became the file.
  engine::Scene again;
  SaveSystem* next = Start(again, {0, 0});
  EXPECT_EQ(next->save, (SaveData{2, 0}));
  EXPECT_FALSE(next->FoundDamagedRecord());
  next->save.level = 4;
  next->SaveJson();
  EXPECT_EQ(OnDisk(), (SaveData{4, 0}));
}

// Every single-bit flip of a saved record either still decodes to the same values or is taken
// for damage: kept aside, signalled, and play starts afresh. None resets the progress unseen.
TEST_F(SaveSystemTest, EveryBitFlipOfASavedRecordIsReadRightOrKeptAside) {
  const SaveData saved{12, 0};
  const std::string good = savecodec::EncodeFile(saved, key.Key(), key.Iv());
  ASSERT_EQ(good.size(), 64u);
  int keptAside = 0;
  for (size_t bit = 0; bit < good.size() * 8; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    std::string flipped = good;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    for (const std::string& kept : KeptAside(dir.Path() + "/Save")) std::filesystem::remove(kept);
    PutFile(flipped);
    engine::Scene scene;
    auto* store = scene.CreateObject("Save")->AddComponent<SaveSystem>();
    store->ApplyKey(key);
    store->save = {0, 0};
    int signalled = 0;
    store->onDamagedRecord.Add([&] { ++signalled; });
    engine::HeadlessRunner(scene).Frame();
    if (!store->FoundDamagedRecord()) {
      EXPECT_EQ(store->save, saved);
      EXPECT_EQ(signalled, 0);
      continue;
    }
    ++keptAside;
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(store->save, (SaveData{0, 0}));  // afresh
    store->save.level = 1;
    store->SaveJson();
    const auto kept = KeptAside(dir.Path() + "/Save");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(store->KeptAsidePath(), kept[0]);
    EXPECT_EQ(ReadFile(kept[0]), flipped);
    EXPECT_EQ(OnDisk(), (SaveData{1, 0}));
  }
  EXPECT_GT(keptAside, 400);  // most flips break the Base64 or the cipher's padding
}

// Records that decode but that the game never writes are damage too.
TEST_F(SaveSystemTest, ARecordOutOfRangeIsDamaged) {
  for (const char* text :
       {R"({"level":-5,"money":0})", R"({"level":1000001,"money":0})", R"({"money":3})", R"({"level":4,"money":-1})"}) {
    SCOPED_TRACE(text);
    PutFile(savecodec::Encrypt(text, key.Key(), key.Iv()));
    log.Clear();
    engine::Scene scene;
    SaveSystem* store = Start(scene, {0, 0});
    EXPECT_TRUE(store->FoundDamagedRecord());
    EXPECT_EQ(store->save, (SaveData{0, 0}));
    EXPECT_TRUE(log.Contains("out of range") || log.Contains("missing"));
  }
}

// A disk that fills up while the new record is written: the old record stays whole, the
// failure is counted, and no temporary file is left behind.
TEST_F(SaveSystemTest, AFullDiskKeepsTheOldRecord) {
  engine::Scene scene;
  SaveSystem* store = Start(scene, {5, 2});
  const std::string before = ReadFile(SaveFile());
  for (rlim_t room : {rlim_t{0}, rlim_t{10}, rlim_t{before.size() - 1}}) {
    SCOPED_TRACE(room);
    const int failures = store->SaveFailures();
    store->save.level += 1;
    {
      ScopedFileSizeLimit full(room);
      store->SaveJson();
    }
    EXPECT_EQ(ReadFile(SaveFile()), before);
    EXPECT_EQ(store->SaveFailures(), failures + 1);
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/Save"))
      EXPECT_EQ(e.path().filename().string(), "Save.save");
  }
  store->SaveJson();
  EXPECT_EQ(OnDisk(), (SaveData{8, 2}));
}

TEST_F(SaveSystemTest, MissingKeyOrFolderFailsLoudlyAndWritesNothing) {
  engine::Scene scene;
  auto* store = scene.CreateObject("Save")->AddComponent<SaveSystem>();  // key left at zero bytes
  store->save = {6, 0};
  engine::HeadlessRunner(scene).Frame();
  EXPECT_TRUE(log.Contains("not set"));
  EXPECT_FALSE(engine::FileExists(SaveFile()));
  EXPECT_EQ(store->save, (SaveData{6, 0}));

  // A data folder that cannot be created: an error line, the record in memory stays.
  WriteFile(dir.Path() + "/blocker", "");
  engine::DataFolder::Set(dir.Path() + "/blocker");
  log.Clear();
  engine::Scene other;
  SaveSystem* blocked = Start(other, {7, 1});
  EXPECT_TRUE(log.Contains("cannot create directory"));
  EXPECT_EQ(blocked->save, (SaveData{7, 1}));
  EXPECT_EQ(blocked->SaveFailures(), 1);
  blocked->SaveJson();
  EXPECT_EQ(blocked->SaveFailures(), 2);
}

TEST_F(SaveSystemTest, LoadsBeforeOtherComponentsFirstFrame) {
  PutFile(savecodec::EncodeFile({8, 0}, key.Key(), key.Iv()));
  struct Reader : engine::Component {
    int seen = -1;
    void Start() override { seen = SaveSystem::ins->save.level; }
  };
  engine::Scene scene;
  auto* reader = scene.CreateObject("Reader")->AddComponent<Reader>();  // created first
  Start(scene);
  EXPECT_EQ(reader->seen, 8);
}
