/*
 * Checks the table of tuning values against the components that use them and against JSON input.
 * Two tests expand JELLYRUN_TUNING_VALUES, so that a row becomes one call of a template helper,
 * which decides from the type of the row's place whether there is something to compare. The other
 * tests pass JSON to Apply or ApplyFile and look at the values taken over or at the text of the
 * engine::Error thrown; the last one also runs the shipped classic file through
 * DifficultyForLevel. The tests build their own Tuning objects and share no state.
 */
#include "app/tuning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <fstream>

#include "app/scene/difficulty.h"
#include "app/tuning_copy.h"
#include "app/tuning_places.h"
#include "engine/core/error.h"
#include "game/game_logic.h"
#include "level/enemy_frame.h"
#include "level/generate_level.h"
#include "player/jelly.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"
#include "support/temp_dir.h"

namespace {

using namespace tuning_place;

// A value other than `v`, of its type (a share above one half goes down, so it stays a share).
float Other(float v) { return v > 0.5f ? v * 0.5f : v + 0.5f; }
// The result goes through Apply, which checks bounds, so a default plus one must still be allowed:
// 3 for maxCountJelly becomes 4, within 0 to 10.
int Other(int v) { return v + 1; }
// Needed beside the int overload: without it true would be promoted to the number 2, and Apply
// takes only true or false for a switch.
bool Other(bool v) { return !v; }

// A component's own default for a member that a tuning value applies to is the tuning default.
template <class Value, class Place>
void ExpectComponentDefault(const char* name, const Value& value, const Place& place) {
  // The branch is discarded at compile time for other kinds of place, so these need no Component
  // or member, and their rows pass without a check.
  if constexpr (IsOnto<Place>::value || IsStartOf<Place>::value) {
    const typename Place::Component component;
    EXPECT_EQ(component.*(place.member), value) << name;
  }
}

// After CopyTuning a member placed Onto holds the tuning's value, whatever it is.
template <class Value, class Place>
void ExpectCopied(const char* name, const Value& value, const Place& place) {
  // Narrower than the check of the defaults: a place that is only a start value is left out here.
  if constexpr (IsOnto<Place>::value) {
    typename Place::Component component;
    // The copy is tried with a changed value because the component's default already equals the
    // tuning's; with the default, a forgotten copy would go unnoticed.
    Tuning changed;
    changed.Apply(nlohmann::json{{name, Other(value)}});
    CopyTuning(changed, component);
    EXPECT_EQ(component.*(place.member), Other(value)) << name;
  }
}

TEST(Tuning, ComponentDefaultsAgreeWithTheTable) {
  const Tuning t;
// Turns a row into a call: forwardSpeed gives its name as text, the member t.forwardSpeed and its
// place. The type, value and bounds of the row are not used.
#define EXPECT_DEFAULT(name, type, value, bounds, where) ExpectComponentDefault(#name, t.name, where);
  JELLYRUN_TUNING_VALUES(EXPECT_DEFAULT)
#undef EXPECT_DEFAULT
}

TEST(Tuning, EveryValuePlacedOntoAComponentIsCopiedThere) {
  const Tuning t;
// The helper makes a new Tuning and component for the row, so one row's changed value cannot
// affect the next.
#define EXPECT_COPIED(name, type, value, bounds, where) ExpectCopied(#name, t.name, where);
  JELLYRUN_TUNING_VALUES(EXPECT_COPIED)
#undef EXPECT_COPIED
}

// Every default lies within its bounds, and a file of all values reads back to the same values.
TEST(Tuning, TheDefaultsMakeAValidFile) {
  Tuning read;
  // Set by hand so that the comparison below depends on Apply writing the file's value over it.
  read.forwardSpeed = 3.f;
  ASSERT_NO_THROW(read.Apply(Tuning{}.ToJson()));
  EXPECT_EQ(read.ToJson(), Tuning{}.ToJson());
}

TEST(Tuning, OverridesOnlyTheNamedValues) {
  Tuning tuning;
  const Tuning defaults;
  // Raising the maximum to 5 keeps the rule that minCountJelly is not above maxCountJelly, so the
  // minimum can stay unnamed.
  tuning.Apply(nlohmann::json::parse(R"({"forwardSpeed": 9.5, "maxCountJelly": 5})"));
  EXPECT_FLOAT_EQ(tuning.forwardSpeed, 9.5f);
  EXPECT_EQ(tuning.maxCountJelly, 5);
  EXPECT_FLOAT_EQ(tuning.horizontalSpeed, defaults.horizontalSpeed);
  EXPECT_EQ(tuning.minCountJelly, defaults.minCountJelly);
}

TEST(Tuning, RefusesBadInputWithAMessageNamingTheCause) {
  struct Case {
    const char* json;
    const char* message;
  };
  // The messages are matched as parts of the full text. 1e39 is a valid double but beyond the
  // largest float, about 3.4e38. 4294967297 is 2^32 + 1 and would become an acceptable 1 if cut to
  // 32 bits, so the width has to be checked before the bounds. A lone minCountJelly of 4 is
  // refused against the default maximum of 3: pairs are compared with the values not named in the
  // file included.
  const Case cases[] = {
      {R"([1, 2])", "expected a JSON object"},
      {R"({"fowardSpeed": 3})", "unknown value \"fowardSpeed\""},
      {R"({"forwardSpeed": "fast"})", "\"forwardSpeed\" must be"},
      {R"({"maxCountJelly": 2.5})", "\"maxCountJelly\" must be"},
      {R"({"forwardSpeed": 1e39})", "\"forwardSpeed\" must be a finite number"},
      {R"({"countGroup": 4294967297})", "\"countGroup\" must be an integer within 32 bits"},
      {R"({"countGroup": -2147483649})", "\"countGroup\" must be an integer within 32 bits"},
      // Values with which no level ends, or none is built in reasonable time and memory.
      {R"({"forwardSpeed": 0})", "\"forwardSpeed\" must be from 1 to 40 (got 0)"},
      {R"({"forwardSpeed": -3})", "\"forwardSpeed\" must be from 1 to 40"},
      {R"({"forwardSpeed": 1e-30})", "\"forwardSpeed\" must be from 1 to 40 (got 1e-30)"},
      {R"({"forwardSpeedEnd": 1e30})", "\"forwardSpeedEnd\" must be from 1 to 40 (got 1e+30)"},
      {R"({"gridSize": 0})", "\"gridSize\" must be from 0.04 to 1"},
      {R"({"pieceLength": -1})", "\"pieceLength\" must be from 5 to 30"},
      {R"({"pieceLength": 1e30})", "\"pieceLength\" must be from 5 to 30 (got 1e+30)"},
      {R"({"countGroup": 2147483647})", "\"countGroup\" must be from 0 to 20 (got 2147483647)"},
      {R"({"countGroupEnd": 100000})", "\"countGroupEnd\" must be from 0 to 20"},
      {R"({"maxCountSegment": 100000})", "\"maxCountSegment\" must be from 1 to 12"},
      {R"({"minCountSegment": 0})", "\"minCountSegment\" must be from 1 to 12"},
      {R"({"maxCountForwardInTurn": 2147483647})", "\"maxCountForwardInTurn\" must be from 0 to 12"},
      {R"({"maxCountJelly": -1})", "\"maxCountJelly\" must be from 0 to 10"},
      {R"({"maxHorizontalOffset": 0})", "\"maxHorizontalOffset\" must be from 0.5 to 5"},
      {R"({"horizontalSpeed": 1e30})", "\"horizontalSpeed\" must be from 0.5 to 100"},
      {R"({"gateSpacingStart": 0})", "\"gateSpacingStart\" must be from 2 to 100"},
      {R"({"enemySpacingEnd": 0.0001})", "\"enemySpacingEnd\" must be from 0.4 to 10"},
      {R"({"downhillDrop": 1e30})", "\"downhillDrop\" must be from 0 to 10"},
      {R"({"distanceCamera": 2147483647})", "\"distanceCamera\" must be from 1 to 30"},
      {R"({"rampLevels": 0})", "\"rampLevels\" must be from 1 to 1000000"},
      {R"({"minCountSegment": 5, "maxCountSegment": 3})",
       "\"minCountSegment\" (5) must not be more than \"maxCountSegment\" (3)"},
      {R"({"minCountJelly": 4})", "\"minCountJelly\" (4) must not be more than \"maxCountJelly\" (3)"},
      {R"({"hitTakesChildren": 1})", "\"hitTakesChildren\" must be true or false"},
      {R"({"hitMaxShare": 0})", "\"hitMaxShare\" must be above 0 and at most 1"},
      {R"({"hitMaxShare": 1.5})", "\"hitMaxShare\" must be above 0 and at most 1"},
      {R"({"hitGraceSeconds": -0.5})", "\"hitGraceSeconds\" must be 0 or more"},
  };
  for (const Case& c : cases) {
    Tuning tuning;
    try {
      tuning.Apply(nlohmann::json::parse(c.json));
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const engine::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << " -> " << e.what();
    }
    // Reached after a refusal too; for the cases that name forwardSpeed it shows that a bad value
    // is not stored before it is checked.
    EXPECT_EQ(tuning.forwardSpeed, Tuning{}.forwardSpeed) << "a refused file changes nothing: " << c.json;
  }
}

TEST(Tuning, AnUnknownNameIsAnsweredWithTheKnownOnes) {
  Tuning tuning;
  try {
    tuning.Apply(nlohmann::json::parse(R"({"speed": 3})"));
    FAIL() << "accepted an unknown name";
  } catch (const engine::Error& e) {
    const std::string message = e.what();
    // A sample of names of different kinds, enough to show that the message lists the table and
    // not just near matches.
    for (const char* known : {"forwardSpeed", "minCountJelly", "gridSize", "powerThreshold"})
      EXPECT_NE(message.find(known), std::string::npos) << message;
  }
}

TEST(Tuning, FileErrorsNameTheFile) {
  const TempDir temp;
  const std::filesystem::path dir = temp.Path();
  const auto broken = dir / "broken.json";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // ApplyFile reads it. It stops after the colon, which makes it a parse error and not a bad
  // value.
  std::ofstream(broken) << "{\"forwardSpeed\": ";
  Tuning tuning;
  // The inner catch looks at the message and throws again, so that EXPECT_THROW still sees the
  // type.
  EXPECT_THROW(
      {
        try {
          tuning.ApplyFile(broken.string());
        } catch (const engine::Error& e) {
          EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
          throw;
        }
      },
      engine::Error);
  EXPECT_THROW(tuning.ApplyFile((dir / "missing.json").string()), engine::Error);
}

// The shipped file of the original rules: the player's hit rules and the road drawn anew
// for every try, the same values at every level number.
TEST(Tuning, ClassicFileRestoresTheOriginalRules) {
  Tuning classic;
  classic.ApplyFile(std::string(JELLYRUN_TUNING_DIR) + "/classic.json");
  EXPECT_EQ(classic.hitGraceSeconds, 0.f);
  EXPECT_EQ(classic.hitMaxShare, 1.f);
  EXPECT_TRUE(classic.hitTakesChildren);
  EXPECT_TRUE(classic.hitCostGrowsWithVolume);
  EXPECT_FALSE(classic.sameRoadOnRetry);
  // Equal figures at level 1 and level 200 show that no difficulty ramp is left with this file.
  for (int level : {1, 16, 30, 200}) {
    const LevelDifficulty d = DifficultyForLevel(classic, level);
    EXPECT_FLOAT_EQ(d.forwardSpeed, 7.f) << level;
    EXPECT_EQ(d.countGroup, 7) << level;
    EXPECT_FLOAT_EQ(d.enemySpacing, 1.f) << level;
    EXPECT_EQ(d.pairThreshold, 5) << level;
    EXPECT_FLOAT_EQ(d.gateSpacing, 10.f) << level;
    // Allows more rounding than EXPECT_FLOAT_EQ, whose four steps between floats come to about
    // 4e-6 at 10.
    EXPECT_NEAR(d.firstEnemyDistance, 10.f, 1e-4f) << level;
  }
}

}  // namespace
