#include "level/generate_level.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/error.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "level/fog_band.h"
#include "track/interpolation_points.h"

using engine::Random;
using engine::Vec3;

namespace {

// Objects that face the direction of travel look against the sampled direction.
engine::Quat FacingForward(const FollowPoint& p) { return engine::LookRotation(-p.direction, engine::kUp); }

}  // namespace

void GenerateLevel::Destroy(engine::GameObject* object) {
  if (object) scene().Destroy(object);
}

// ---------------------------------------------------------------------------------------
// Road builder

void GenerateLevel::CheckTemplates() const {
  const std::pair<const engine::Template<RoadSegment>*, const char*> pieces[] = {
      {&roadSegments.start, "start"},     {&roadSegments.finish, "finish"},
      {&roadSegments.forward, "forward"}, {&roadSegments.forwardDown, "forwardDown"},
      {&roadSegments.right, "right"},     {&roadSegments.rightDown, "rightDown"},
      {&roadSegments.left, "left"},       {&roadSegments.LeftDown, "LeftDown"}};
  for (const auto& [tmpl, name] : pieces)
    if (!*tmpl) throw engine::Error(fmt::format("The road piece template '{}' is missing.", name));
  if (countGroup > 1 && !enemyFrame) throw engine::Error("The gate template is missing.");
  if (countGroup > 0 && !reSkinGo) throw engine::Error("The mode-switch marker template is missing.");
  if (std::max(minCountJelly, maxCountJelly - 1) >= 1 && !enemy.empty() && !jellyGo)
    throw engine::Error("The pickup template is missing.");
  for (const auto& tmpl : enemy)
    if (!tmpl) throw engine::Error("An obstacle template is missing.");
}

void GenerateLevel::AddSegment(const engine::Template<RoadSegment>& tmpl) {
  gameRoadSegments.emplace_back(scene().Clone(tmpl, roadParent));
}

void GenerateLevel::ClearLevel() {
  for (const auto& seg : gameRoadSegments)
    if (RoadSegment* s = seg.Get()) Destroy(&s->gameObject());
  gameRoadSegments.clear();
  roadPoints.clear();
}

void GenerateLevel::CreateLevel() {
  CheckTemplates();
  ClearLevel();
  std::vector<Vec3> collected;
  idPointSegment.clear();

  int n = Random::Range(minCountSegment, maxCountSegment);
  int f = Random::Range(minCountForwardInTurn, maxCountForwardInTurn);
  AddSegment(roadSegments.start);
  int j = 0;              // straight pieces since the last turn
  int streak = 0;         // further turns to the same side in a row
  bool lastLeft = false;  // the start counts as a right turn
  bool downhill = false;
  for (int g = 0; g < countGroup; ++g) {
    for (int i = 0; i < n; ++i) {
      if (j < f) {
        AddSegment(downhill ? roadSegments.forwardDown : roadSegments.forward);
        ++j;
        continue;
      }
      bool left = Random::Range(-1, 2) == 1;
      // At most two turns to the same side in a row.
      if (left != lastLeft) {
        streak = 0;
      } else if (streak < 1) {
        ++streak;
      } else {
        left = !left;
        streak = 0;
      }
      lastLeft = left;
      if (left)
        AddSegment(downhill ? roadSegments.LeftDown : roadSegments.left);
      else
        AddSegment(downhill ? roadSegments.rightDown : roadSegments.right);
      j = 0;
      f = Random::Range(minCountForwardInTurn, maxCountForwardInTurn);
    }
    n = Random::Range(minCountSegment, maxCountSegment);
    idPointSegment.push_back(static_cast<int>(gameRoadSegments.size()) - 1);
    downhill = !downhill;
  }
  AddSegment(roadSegments.finish);

  // Each piece attaches at the previous piece's last path point, turned as that point is.
  for (size_t i = 0; i < gameRoadSegments.size(); ++i) {
    RoadSegment& seg = *gameRoadSegments[i];
    if (i == 0) {
      seg.segmentT->SetLocalPosition(Vec3(0.f));
      seg.segmentT->SetEulerAngles({-90.f, 180.f, 0.f});
    } else {
      const RoadSegment& prev = *gameRoadSegments[i - 1];
      seg.segmentT->SetPosition(prev.GetNextPosition());
      seg.segmentT->SetEulerAngles(prev.GetNextDirection());
    }
    ApplyFogBand(seg.segmentMr, seg.segmentT->Position().y);
    seg.gameObject().SetActive(true);
    if (!seg.HasPoints()) engine::LogError("Road piece '{}' has no path points", seg.gameObject().name);
    seg.startIndex = static_cast<float>(collected.size());
    const std::vector<Vec3> pts = seg.GetPoints();
    collected.insert(collected.end(), pts.begin(), pts.end());
    seg.endIndex = static_cast<float>(collected.size());
  }

  // Joints where one piece's last point repeats the next piece's first are kept once;
  // the finish piece's last point is left out.
  for (size_t i = 0; i + 1 < collected.size(); ++i) {
    const Vec3 d = collected[i] - collected[i + 1];
    if (glm::dot(d, d) >= 1e-10f) roadPoints.push_back(collected[i]);
  }

  CreateEnemy();
}

// ---------------------------------------------------------------------------------------
// Gate and pickup placement

float GenerateLevel::GroupEnd(const InterpolationPoints& track, int g) const {
  const RoadSegment* last = gameRoadSegments[static_cast<size_t>(idPointSegment[static_cast<size_t>(g)])].Get();
  // The index counts collected points, which can outnumber the road points; past the
  // end it stands for the road's last point.
  const int e = last ? static_cast<int>(last->endIndex) : 0;
  const int lastIndex = static_cast<int>(track.pointsLength.size()) - 1;
  return track.pointsLength[static_cast<size_t>(std::clamp(e, 0, lastIndex))];
}

void GenerateLevel::ClearEnemy() {
  for (const auto& e : gameEnemy)
    if (Enemy* o = e.Get()) Destroy(o->enemyGo ? o->enemyGo : &o->gameObject());
  gameEnemy.clear();
  for (const auto& e : gameEnemyFrame)
    if (EnemyFrame* o = e.Get()) Destroy(o->enemyGo ? o->enemyGo : &o->gameObject());
  gameEnemyFrame.clear();
  for (const auto& m : gameReSkin) Destroy(m.Get());
  gameReSkin.clear();
  for (const auto& p : gameJelly)
    if (JellyBase* o = p.Get()) Destroy(o->jellyGo ? o->jellyGo : &o->gameObject());
  gameJelly.clear();
}

bool GenerateLevel::DrawPair() const {
  const int draw = Random::Range(0, 11);
  const float whole = std::floor(pairThreshold);
  if (pairThreshold == whole) return static_cast<float>(draw) > pairThreshold;
  // Between whole thresholds t and t + 1 only the draw t + 1 is in question; it counts as a
  // pair with the chance of how far the threshold is below t + 1.
  if (static_cast<float>(draw) != whole + 1.f) return static_cast<float>(draw) > pairThreshold;
  return Random::Value() >= pairThreshold - whole;
}

void GenerateLevel::CreateEnemy() {
  ClearEnemy();
  isEnd = false;
  currentEnemyFrame = 0;
  if (roadPoints.empty()) {
    engine::LogError("The road has no points; nothing is placed on it");
    return;
  }
  const InterpolationPoints track(roadPoints);
  FollowPoint p(firstEnemyDistance);
  const int kinds = static_cast<int>(enemy.size());

  int kind = Random::Range(0, kinds);
  int lane = Random::Range(-1, 2);
  bool pair = DrawPair();
  int pickups = Random::Range(minCountJelly, maxCountJelly);
  int limit = (kind == 0 || kind == 2) ? 1 : kind == 1 ? Random::Range(1, 3) : 0;
  int count = 0;

  const int groups = static_cast<int>(idPointSegment.size());
  for (int g = 0; g < groups; ++g) {
    if (p.distance >= track.Length() - 10.f) break;
    if (g % 2 == 1) {
      // Gates every gateSpacing units, from 10 units after the previous group to 5 before the end.
      p.distance = GroupEnd(track, g - 1) + 10.f;
      // The first gates keep the time before the first obstacle, although the blob runs
      // downhill twice as fast: a first level stretch shorter than firstEnemyDistance
      // would bring them sooner.
      if (g == 1) p.distance = std::max(p.distance, 2.f * firstEnemyDistance - GroupEnd(track, 0));
      while (p.distance < GroupEnd(track, g) - 5.f) {
        track.GetFollowerPosition(p);
        EnemyFrame* gate = scene().Clone(enemyFrame, enemyFrameParent);
        gameEnemyFrame.emplace_back(gate);
        gate->enemyT->SetPosition(p.position);
        gate->enemyT->SetRotation(FacingForward(p));
        gate->SetValues(0.4f, 1.f, Random::Range(0.5f, 2.f));
        p.distance += gateSpacing;
        ApplyFogBand(gate->enemyMr, gate->enemyT->Position().y);
      }
      pickups = Random::Range(minCountJelly, maxCountJelly);
      continue;
    }

    if (g > 0) p.distance = GroupEnd(track, g - 1) + 5.f;
    // Without obstacle templates the level groups stay empty.
    if (kinds == 0) continue;
    while (p.distance < GroupEnd(track, g) - 5.f) {
      track.GetFollowerPosition(p);
      Enemy* obstacle = scene().Clone(enemy[static_cast<size_t>(kind)], enemyParent);
      gameEnemy.emplace_back(obstacle);
      obstacle->enemyT->SetPosition(p.position + engine::SideVector(p.direction) * static_cast<float>(lane) * 1.4f);
      obstacle->enemyT->SetRotation(FacingForward(p));
      ApplyFogBand(obstacle->enemyMr, obstacle->enemyT->Position().y);
      if (kind == 2 && obstacle->enemyAnim) obstacle->enemyAnim->SetFloat("Speed", lane > 0 ? -1.f : 1.f);
      const int previous = lane;

      int candidate = lane;
      if (pair && count < limit) {
        // Another obstacle of the same kind beside this one, at the same distance.
        ++count;
      } else {
        if (!pair)
          pair = DrawPair();
        else
          pair = false;
        kind = Random::Range(0, kinds);
        if (pickups < 1) {
          p.distance += pair ? 10.f * enemySpacing : 0.f;
        } else {
          p.distance += static_cast<float>(Random::Range(2, 6)) * enemySpacing;
          candidate = Random::Range(-1, 2);
          track.GetFollowerPosition(p);
          JellyBase* pickup = scene().Clone(jellyGo, jellyParent);
          gameJelly.emplace_back(pickup);
          pickup->jellyT->SetPosition(p.position +
                                      engine::SideVector(p.direction) * static_cast<float>(candidate) * 1.4f +
                                      Vec3{0.f, 0.5f, 0.f});
          pickup->jellyT->SetRotation(FacingForward(p));
          (pickup->jellyGo ? pickup->jellyGo : &pickup->gameObject())->SetActive(true);
          if (pickup->jellyMr) pickup->jellyMr->enabled = true;
          p.distance += static_cast<float>(Random::Range(3, 6)) * enemySpacing;
        }
        count = 0;
        if (kind == 0 || kind == 2)
          limit = 1;
        else if (kind == 1)
          limit = Random::Range(1, 3);
      }

      // The next obstacle's lane.
      if (kind == 0 || kind == 1) {
        while (candidate == previous) candidate = Random::Range(-1, 2);
      } else if (kind == 2) {
        candidate = pair ? (previous == -1 ? 1 : -1) : Random::Range(-1, 2);
      }
      lane = candidate;
    }
  }

  // A mode-switch marker 2 units before the end of every group.
  for (int g = 0; g < groups; ++g) {
    p.distance = GroupEnd(track, g) - 2.f;
    track.GetFollowerPosition(p);
    engine::GameObject* marker = scene().Clone(reSkinGo, reSkinParent);
    gameReSkin.emplace_back(marker);
    marker->transform().SetPosition(p.position);
    marker->transform().SetRotation(FacingForward(p));
  }
  isEnd = false;
  currentEnemyFrame = 0;
}

// ---------------------------------------------------------------------------------------
// The player's reports

void GenerateLevel::SetVolume(float volume) {
  for (const auto& ref : gameEnemyFrame)
    if (EnemyFrame* gate = ref.Get(); gate && gate->isActive) gate->SetVolume(volume);
}

void GenerateLevel::ActiveCubeFrame(bool active) {
  // A level without gates has no preview box to switch.
  if (gameEnemyFrame.empty()) return;
  const int last = static_cast<int>(gameEnemyFrame.size()) - 1;
  if (!isEnd) {
    EnemyFrame* gate = gameEnemyFrame[static_cast<size_t>(currentEnemyFrame)].Get();
    if (gate && gate->cubeAnim) gate->cubeAnim->SetBool("isActive", active);
  }
  if (active) return;
  // The blob has just entered the current gate: the next one becomes current.
  if (currentEnemyFrame < last)
    ++currentEnemyFrame;
  else if (currentEnemyFrame == last)
    isEnd = true;
}

void GenerateLevel::SetVolumeRatio(float volume, float ratio) {
  if (gameEnemyFrame.empty()) return;
  EnemyFrame* gate = gameEnemyFrame[static_cast<size_t>(currentEnemyFrame)].Get();
  if (gate && gate->isActive) gate->SetCubeValues(volume, ratio);
}

void GenerateLevel::RemoveJelly(JellyBase* jelly) {
  auto it =
      std::find_if(gameJelly.begin(), gameJelly.end(), [&](const engine::Ref<JellyBase>& r) { return r == jelly; });
  if (it != gameJelly.end()) gameJelly.erase(it);
}
