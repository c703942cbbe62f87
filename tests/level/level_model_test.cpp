// A generated level compared, object for object, with the model of the road builder and the
// placement over a table of settings: every piece, road point, obstacle (kind, place, facing,
// animator speed), pickup, gate (place, facing, shape), marker, and the random source's state
// afterwards.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/random.h"
#include "level_model.h"
#include "level_templates.h"

using engine::Vec3;
using level_model::Settings;

namespace {

std::string Show(const Vec3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Empty when the two lists match to `eps`; else the first difference.
template <class A, class B, class Same>
std::string Compare(const char* what, const std::vector<A>& real, const std::vector<B>& model, Same same) {
  // Sizes are compared first, so the loop below can index both lists with the same `i`.
  if (real.size() != model.size())
    return std::string(what) + ": " + std::to_string(real.size()) + " in the level, " + std::to_string(model.size()) +
           " in the model";
  for (size_t i = 0; i < real.size(); ++i) {
    // `same` describes a difference or returns an empty string for a match. The search stops at
    // the first difference, since later entries often differ as a consequence.
    const std::string diff = same(real[i], model[i]);
    if (!diff.empty()) return std::string(what) + " " + std::to_string(i) + ": " + diff;
  }
  return "";
}

std::string Near(const Vec3& a, const Vec3& b, const char* what = "at") {
  // The tolerance applies to the distance between the whole vectors: a gap of 0.001 on one axis
  // passes, 0.003 does not. It absorbs the rounding of chained transforms and is used for both
  // positions and forward directions.
  return glm::distance(a, b) <= 2e-3f
             ? ""
             : std::string(what) + " " + Show(a) + " in the level, " + Show(b) + " in the model";
}

// Keeps only what the model records, so a roll about the forward axis is not compared.
level_model::Placed Pose(const engine::Transform& t) { return {t.Position(), t.Forward()}; }

// The facing is looked at only when the positions agree, so one object gives at most one message.
std::string SamePose(const level_model::Placed& a, const level_model::Placed& b) {
  std::string d = Near(a.position, b.position);
  if (d.empty()) d = Near(a.forward, b.forward, "facing");
  return d;
}

// Every difference between the level generated from `seed` and the model's.
std::vector<std::string> Differences(const Settings& settings, uint64_t seed) {
  level_test::LevelScene s(settings.sharedJoints);
  GenerateLevel& level = *s.level;
  // These values replace the defaults that LevelScene sets. The model reads the same settings, so
  // a field left out here would make the two sides draw from different ranges.
  level.countGroup = settings.countGroup;
  level.minCountSegment = settings.minCountSegment;
  level.maxCountSegment = settings.maxCountSegment;
  level.minCountForwardInTurn = settings.minCountForwardInTurn;
  level.maxCountForwardInTurn = settings.maxCountForwardInTurn;
  level.minCountJelly = settings.minCountJelly;
  level.maxCountJelly = settings.maxCountJelly;
  // The scene starts with three obstacle templates. The list is rebuilt with `kinds` entries
  // because the model draws a kind from 0 up to that number, and template k must sit at index k.
  level.enemy.clear();
  for (int k = 0; k < settings.kinds; ++k) level.enemy.push_back(level_test::Obstacle(k));

  // Seeded after the scene is set up, directly before generation, so that both sides start from
  // the same state.
  engine::Random::Seed(seed);
  level.CreateLevel();
  // Two further draws serve as a fingerprint of the random source's state. The braces guarantee
  // that they are evaluated left to right, so the pairs can be compared element by element.
  const int realAfter[2] = {engine::Random::Range(0, 1 << 30), engine::Random::Range(0, 1 << 30)};
  engine::Random::Seed(seed);
  // Only the placement walks the level's road points. The model still works out its own, and these
  // are compared below, so a wrong road is not hidden.
  const level_model::Level model = level_model::Generate(settings, &level.roadPoints);
  const int modelAfter[2] = {engine::Random::Range(0, 1 << 30), engine::Random::Range(0, 1 << 30)};

  std::vector<std::string> out;
  auto add = [&](const std::string& d) {
    if (!d.empty()) out.push_back(d);
  };
  std::vector<RoadSegment*> pieces;
  for (const auto& ref : level.GameRoadSegments()) pieces.push_back(ref.Get());
  add(Compare("piece", pieces, model.pieces, [](RoadSegment* a, TypeSegment b) {
    return a->typeSegment == b ? ""
                               : "kind " + std::to_string(static_cast<int>(a->typeSegment)) + " in the level, " +
                                     std::to_string(static_cast<int>(b)) + " in the model";
  }));
  if (!out.empty()) return out;  // a different road: the rest differs too
  // Both lists have the same length here, because a differing piece list has already returned. The
  // indices are whole counts held as floats, so they are compared exactly.
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i]->startIndex != model.startIndex[i] || pieces[i]->endIndex != model.endIndex[i])
      add("piece " + std::to_string(i) + ": its point indices differ");
  if (level.IdPointSegment() != model.idPointSegment) add("group end pieces differ");
  add(Compare("road point", level.roadPoints, model.roadPoints,
              [](const Vec3& a, const Vec3& b) { return Near(a, b); }));

  std::vector<Enemy*> obstacles;
  for (const auto& ref : level.GameEnemy()) obstacles.push_back(ref.Get());
  add(Compare("obstacle", obstacles, model.obstacles, [](Enemy* a, const level_model::Obstacle& b) {
    const std::string name = a->gameObject().name;
    // The kind is read from the object's name, which the obstacle template builds as "enemy" plus
    // its number, such as "enemy2".
    if (name != "enemy" + std::to_string(b.kind))
      return name + " in the level, kind " + std::to_string(b.kind) + " in the model";
    // The model's speed is 0 except for kind 2, where it is -1 or 1, so exact equality works and
    // also catches a speed set on another kind. The literal is wrapped because all returns of the
    // lambda must deduce to the same type.
    if (a->enemyAnim->GetFloat("Speed") != b.speed) return std::string("its animator speed differs");
    return SamePose(Pose(*a->enemyT), b);
  }));
  std::vector<JellyBase*> pickups;
  for (const auto& ref : level.GameJelly()) pickups.push_back(ref.Get());
  add(Compare("pickup", pickups, model.pickups,
              [](JellyBase* a, const level_model::Placed& b) { return SamePose(Pose(*a->jellyT), b); }));
  std::vector<EnemyFrame*> gates;
  for (const auto& ref : level.GameEnemyFrame()) gates.push_back(ref.Get());
  add(Compare("gate", gates, model.gates, [](EnemyFrame* a, const level_model::Gate& b) {
    // The ratio is compared exactly, as it should be the very number drawn from the shared seed.
    // Volume and thickness are not in the model and are held to the constants 1 and 0.4.
    if (a->Ratio() != b.ratio || a->Volume() != 1.f || a->Thickness() != 0.4f)
      return "shape (thickness " + std::to_string(a->Thickness()) + ", volume " + std::to_string(a->Volume()) +
             ", ratio " + std::to_string(a->Ratio()) + ") against ratio " + std::to_string(b.ratio);
    return SamePose(Pose(*a->enemyT), b);
  }));
  std::vector<engine::GameObject*> markers;
  for (const auto& ref : level.GameReSkin()) markers.push_back(ref.Get());
  add(Compare("marker", markers, model.markers,
              [](engine::GameObject* a, const level_model::Placed& b) { return SamePose(Pose(a->transform()), b); }));
  // Catches a surplus or missing draw even when every placed object matches, for example one made
  // after the last object.
  if (realAfter[0] != modelAfter[0] || realAfter[1] != modelAfter[1])
    add("the random source is in another state afterwards: the level drew more or fewer numbers");
  return out;
}

}  // namespace

// Eleven rows with twelve seeds each give 132 levels.
TEST(LevelModel, GeneratedLevelsMatchTheModelOverATableOfSettings) {
  struct Row {
    const char* name;
    Settings settings;
  };
  Settings base;
  // Changes a copy of `base`, so a row differs from the defaults only in the fields it names.
  auto with = [&](auto change) {
    Settings s = base;
    change(s);
    return s;
  };
  // Integer ranges leave out their upper bound: a jelly range of 0 to 1 gives 0 each time, which
  // turns pickups off, and 0 to 2 gives 0 or 1, drawn anew for groups.
  const Row rows[] = {
      {"three kinds, pickups on", base},
      {"pickups off", with([](Settings& s) { s.minCountJelly = 0, s.maxCountJelly = 1; })},
      {"pickups switched per group", with([](Settings& s) { s.minCountJelly = 0, s.maxCountJelly = 2; })},
      {"shared joints", with([](Settings& s) { s.sharedJoints = true; })},
      {"one kind", with([](Settings& s) { s.kinds = 1; })},
      {"two kinds, pickups off", with([](Settings& s) { s.kinds = 2, s.minCountJelly = 0, s.maxCountJelly = 1; })},
      {"a fourth, plain kind", with([](Settings& s) { s.kinds = 4; })},
      {"turns often, five groups", with([](Settings& s) {
         // Zero or one straight piece comes before a turn, so turns can follow each other
         // directly.
         s.countGroup = 5, s.minCountForwardInTurn = 0, s.maxCountForwardInTurn = 2, s.minCountSegment = 2;
       })},
      {"long groups, shared joints, pickups off", with([](Settings& s) {
         s.countGroup = 4, s.minCountSegment = 6, s.maxCountSegment = 10, s.sharedJoints = true, s.minCountJelly = 0,
         s.maxCountJelly = 1;
       })},
      {"one group", with([](Settings& s) { s.countGroup = 1; })},
      {"no groups", with([](Settings& s) { s.countGroup = 0; })},
  };
  for (const Row& row : rows) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      const std::vector<std::string> diffs = Differences(row.settings, seed);
      // Joins the differences into one message per seed; a failed expectation does not stop the
      // remaining seeds and rows.
      std::string all;
      for (const std::string& d : diffs) all += "\n  " + d;
      EXPECT_TRUE(diffs.empty()) << row.name << ", seed " << seed << ":" << all;
    }
  }
}
