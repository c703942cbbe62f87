// The second progress record (stars, skins, switches): its text form, its store's file
// handling, and the stars and coins a level earns.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/platform/data_folder.h"
#include "game/level_score.h"
#include "game/player_progress.h"
#include "game/progress_store.h"
#include "support/temp_dir.h"

namespace {

TEST(PlayerProgress, WritesAndReadsBackEveryMember) {
  PlayerProgress p;
  p.stars = {{1, 3}, {2, 1}, {1000000, 2}};
  p.skins = {"mint", "grape"};
  p.skin = "grape";
  p.music = false;
  p.reducedMotion = true;
  const std::string text = progresscodec::ProgressJson(p);
  // Compares only the start of the text, since rfind with position 0 can match nowhere else. The
  // levels come out in numeric order: sorted as text, "1000000" would stand before "2".
  EXPECT_EQ(text.rfind(R"({"stars":{"1":3,"2":1,"1000000":2},"skins":["mint","grape"],"skin":"grape",)", 0), 0u)
      << text;
  EXPECT_EQ(progresscodec::ParseProgress(text), p);
  // A fresh record and one from a later build with members this one does not know.
  EXPECT_EQ(progresscodec::ParseProgress("{}"), PlayerProgress{});
  // The unknown "hats" member is passed over and the stars beside it are still read, so one new
  // member does not cost the player the record.
  EXPECT_EQ(progresscodec::ParseProgress(R"({"stars":{"4":2},"hats":["top"]})").Stars(4), 2);
}

TEST(PlayerProgress, RefusesRecordsThatCannotBeRight) {
  // Nearly every text here breaks a single rule. Level names run from 1 to 1000000 without sign or
  // leading zero, stars are whole numbers from 1 to 3, and switches are booleans. A chosen skin
  // that is not among the listed skins is refused too, and the last text is JSON cut off before
  // its closing brace.
  for (const char* bad : {"", "[]", "{\"stars\":[3]}", R"({"stars":{"0":1}})", R"({"stars":{"01":1}})",
                          R"({"stars":{"1000001":1}})", R"({"stars":{"-3":1}})", R"({"stars":{"2":4}})",
                          R"({"stars":{"2":0}})", R"({"stars":{"2":1.5}})", R"({"skins":"mint"})",
                          R"({"skins":["Mint!"]})", R"({"skin":"mint"})", R"({"sound":1})", "{\"stars\":{\"1\":3}"}) {
    EXPECT_THROW(progresscodec::ParseProgress(bad), SaveFormatError) << bad;
  }
}

TEST(PlayerProgress, KeepsTheBestStarsOfEachLevel) {
  PlayerProgress p;
  // The result tells whether the stored count rose: 2 over nothing is true, 1 after 2 is false and
  // leaves the 2 in place.
  EXPECT_TRUE(p.RecordStars(5, 2));
  EXPECT_FALSE(p.RecordStars(5, 1));
  EXPECT_EQ(p.Stars(5), 2);
  EXPECT_TRUE(p.RecordStars(5, 9));  // held to three
  EXPECT_EQ(p.Stars(5), 3);
  EXPECT_FALSE(p.RecordStars(5, 0));
  // Levels count from 1, so stars for level 0 are not recorded.
  EXPECT_FALSE(p.RecordStars(0, 2));
  EXPECT_EQ(p.Stars(6), 0);
}

class ProgressStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::DataFolder::Set(dir.Path()); }
  void TearDown() override { engine::DataFolder::Set(""); }
  // Runs one frame, in which the store starts and reads its file. The store belongs to the scene,
  // so the pointer must not be used after the scene is gone.
  ProgressStore* Start(engine::Scene& scene) {
    auto* store = scene.CreateObject("Progress")->AddComponent<ProgressStore>();
    engine::HeadlessRunner(scene).Frame();
    return store;
  }
  std::string File() const { return dir.Path() + "/Save/Progress.json"; }
  // Counts the files whose names begin with the kept-aside prefix. The Save folder must already
  // exist, because directory_iterator throws on a missing one.
  int KeptAside() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path() + "/Save"))
      n += e.path().filename().string().rfind("Progress.json.bad-", 0) == 0 ? 1 : 0;
    return n;
  }
  TempDir dir;
  engine::LogCapture log;
};

TEST_F(ProgressStoreTest, AFreshFolderStartsEmptyAndSavesWhatChanged) {
  {
    engine::Scene scene;
    ProgressStore* store = Start(scene);
    // Starting up writes nothing; the file first appears with Save.
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_EQ(ProgressStore::ins, store);
    store->progress.RecordStars(3, 2);
    store->progress.vibration = false;
    ASSERT_TRUE(store->Save());
  }
  // The first scene is gone by now, so the values found here can only have come from the file.
  engine::Scene scene;
  ProgressStore* again = Start(scene);
  EXPECT_EQ(again->progress.Stars(3), 2);
  EXPECT_FALSE(again->progress.vibration);
  EXPECT_FALSE(again->LoadedDamaged());
}

TEST_F(ProgressStoreTest, ADamagedFileIsKeptAsideAtTheNextSaveAndPlayGoesOnAfresh) {
  std::filesystem::create_directories(dir.Path() + "/Save");
  // Seven stars is above the limit of three, so the JSON parses but the record is refused as a
  // whole.
  WriteFile(File(), R"({"stars":{"2":7}})");
  engine::Scene scene;
  ProgressStore* store = Start(scene);
  EXPECT_TRUE(store->LoadedDamaged());
  EXPECT_TRUE(store->progress.stars.empty());
  EXPECT_TRUE(log.Contains("stars and skins start afresh"));
  EXPECT_EQ(KeptAside(), 0) << "nothing is moved before there is something to write";
  store->progress.RecordStars(1, 1);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(KeptAside(), 1);
  EXPECT_EQ(progresscodec::ParseProgress(ReadFile(File())).Stars(1), 1);
  // The damage must be forgotten after the first save. Otherwise this second one would move the
  // good file aside and the count would reach 2.
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(KeptAside(), 1) << "the good file is not kept aside";
}

TEST_F(ProgressStoreTest, AnInterruptedSaveLeavesTheOldFile) {
  engine::Scene scene;
  ProgressStore* store = Start(scene);
  store->progress.RecordStars(1, 1);
  ASSERT_TRUE(store->Save());
  store->progress.RecordStars(1, 3);
  // Returning false from this hook stops the save before the new file takes the old one's place.
  // Memory then holds 3 stars while the disk still holds 1.
  store->beforeReplace = [] { return false; };
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(store->SaveFailures(), 1);
  EXPECT_EQ(progresscodec::ParseProgress(ReadFile(File())).Stars(1), 1);
}

TEST(LevelScore, StarsFollowTheCardsRules) {
  ScoreRules rules;  // at most 2 pieces lost; 3 of 4 gates clean and half the pickups
  rules.starMaxLosses = 2;
  rules.starGateShare = 0.75f;
  rules.starPickupShare = 0.5f;
  struct Case {
    LevelOutcome o;
    int stars;
    std::array<bool, 3> earned;
  };
  // The numbers are pieces lost, gates, clean gates, pickups, pickups caught, near misses and best
  // streak. The second case sits exactly on each limit: 2 losses, 3 of 4 gates (0.75) and 5 of 10
  // pickups (0.5), so the limits themselves still earn the star. The third shows that stars are
  // judged separately: one loss too many costs the second star and not the third. A lost level
  // earns none, however good its counts.
  const Case cases[] = {
      {{true, 0, 4, 4, 10, 5, 0, 0}, 3, {true, true, true}},
      {{true, 2, 4, 3, 10, 5, 0, 0}, 3, {true, true, true}},
      {{true, 3, 4, 4, 10, 5, 0, 0}, 2, {true, false, true}},
      {{true, 0, 4, 2, 10, 9, 0, 0}, 2, {true, true, false}},  // too few gates clean
      {{true, 0, 4, 4, 10, 4, 0, 0}, 2, {true, true, false}},  // too few pickups
      {{true, 0, 0, 0, 0, 0, 0, 0}, 3, {true, true, true}},    // nothing to pass or catch
      {{true, 9, 4, 1, 10, 1, 0, 0}, 1, {true, false, false}},
      {{false, 0, 4, 4, 10, 10, 0, 0}, 0, {false, false, false}},
  };
  for (const Case& c : cases) {
    const LevelScore s = ScoreLevel(c.o, rules);
    EXPECT_EQ(s.stars, c.stars) << c.o.piecesLost << " " << c.o.gatesClean << " " << c.o.pickupsCaught;
    EXPECT_EQ(s.earned, c.earned);
  }
  EXPECT_EQ(StarRuleTexts(rules)[1], "Lose at most 2 pieces");
  EXPECT_EQ(StarRuleTexts(rules)[2], "75% of gates clean, 50% of pickups");
  rules.starGateShare = 1.f;
  EXPECT_EQ(StarRuleTexts(rules)[2], "Every gate clean, 50% of pickups");
}

TEST(LevelScore, CoinsPayForTheWinTheStarsAndTheMovesAndTheStreakRaisesThem) {
  ScoreRules rules;
  LevelOutcome won{true, 0, 2, 2, 6, 3, 4, 0};
  // 10 for the win, 3 stars x 5, 3 pickups, 2 perfect gates x 2, 4 near misses.
  EXPECT_EQ(ScoreLevel(won, rules).coins, 10 + 15 + 3 + 4 + 4);
  won.bestStreak = 5;
  EXPECT_EQ(ScoreLevel(won, rules).coins, 54);  // 36 x 1.5
  won.bestStreak = 50;
  // The bonus is the part added on top, so 1 means twice the coins. A streak of 5 gives 0.5, and
  // 50 is held at the cap.
  EXPECT_FLOAT_EQ(ScoreLevel(won, rules).streakBonus, 1.f);  // at most double
  // Two pickups pay 2 and the one clean gate pays 2. The win and star payments fall away, and the
  // ten lost pieces cost nothing.
  const LevelOutcome lost{false, 10, 2, 1, 6, 2, 0, 0};
  EXPECT_EQ(ScoreLevel(lost, rules).coins, 2 + 2);  // only what was caught and passed
}

}  // namespace
