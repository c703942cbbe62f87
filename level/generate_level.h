#pragma once
// Builds each level's road from cloned road pieces in groups that alternate between level
// and downhill, then places obstacles and pickups on the level groups, shape gates on the
// downhill groups and a mode-switch marker at the end of every group. During play it
// forwards the blob's volume and shape to the gates.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "level/enemy.h"
#include "level/enemy_frame.h"
#include "level/jelly_base.h"
#include "level/road_segment.h"

class InterpolationPoints;

class GenerateLevel : public engine::Component {
 public:
  // Road builder.
  Segments roadSegments;
  // The road points of the current level, replaced by every CreateLevel.
  std::vector<engine::Vec3> roadPoints;
  engine::Transform* roadParent = nullptr;
  int minCountSegment = 3, maxCountSegment = 6;
  int minCountForwardInTurn = 2, maxCountForwardInTurn = 4;
  int countGroup = 7;

  // Placement: templates and the parents of their clones.
  std::vector<engine::Template<Enemy>> enemy;  // index = obstacle kind
  engine::Transform* enemyParent = nullptr;
  engine::Template<EnemyFrame> enemyFrame;
  engine::Transform* enemyFrameParent = nullptr;
  engine::Template<engine::GameObject> reSkinGo;  // carries a trigger tagged "ReSkin"
  engine::Transform* reSkinParent = nullptr;
  engine::Template<JellyBase> jellyGo;
  engine::Transform* jellyParent = nullptr;
  int minCountJelly = 1, maxCountJelly = 3;
  // Where the first obstacle group starts along the road, in units.
  float firstEnemyDistance = 10.f;
  // A new obstacle stands beside the last one when a draw from 0 to 10 exceeds this (5: about
  // half of the time); higher values give fewer rows of two or three. A fractional threshold
  // moves the chance smoothly between its two neighbours (one more draw decides the draw
  // that lands between them); a whole one draws exactly as always.
  float pairThreshold = 5.f;
  // A draw from 0 to 10 above pairThreshold: whether the next obstacle gets a neighbour.
  bool DrawPair() const;
  // Scales the steps between successive obstacle rows (the drawn steps themselves are the same).
  float enemySpacing = 0.55f;
  // Distance between successive gates on a downhill stretch.
  float gateSpacing = 12.f;

  // Clears the previous road and builds a new one, then places its objects. Refuses
  // (engine::Error, nothing changed) when a template the build needs is missing.
  void CreateLevel();
  void ClearLevel();
  void CreateEnemy();
  void ClearEnemy();

  // Handlers of the player's events.
  void SetVolume(float volume);
  void ActiveCubeFrame(bool active);
  void SetVolumeRatio(float volume, float ratio);
  void RemoveJelly(JellyBase* jelly);

  // Read access to the current level.
  const std::vector<engine::Ref<RoadSegment>>& GameRoadSegments() const { return gameRoadSegments; }
  const std::vector<int>& IdPointSegment() const { return idPointSegment; }
  const std::vector<engine::Ref<Enemy>>& GameEnemy() const { return gameEnemy; }
  const std::vector<engine::Ref<EnemyFrame>>& GameEnemyFrame() const { return gameEnemyFrame; }
  const std::vector<engine::Ref<engine::GameObject>>& GameReSkin() const { return gameReSkin; }
  const std::vector<engine::Ref<JellyBase>>& GameJelly() const { return gameJelly; }
  int CurrentEnemyFrame() const { return currentEnemyFrame; }
  bool IsEnd() const { return isEnd; }

 private:
  void CheckTemplates() const;
  void AddSegment(const engine::Template<RoadSegment>& tmpl);
  // Distance along the road at which group g ends.
  float GroupEnd(const InterpolationPoints& track, int g) const;
  void Destroy(engine::GameObject* object);

  std::vector<engine::Ref<RoadSegment>> gameRoadSegments;
  std::vector<int> idPointSegment;
  std::vector<engine::Ref<Enemy>> gameEnemy;
  std::vector<engine::Ref<EnemyFrame>> gameEnemyFrame;
  int currentEnemyFrame = 0;
  std::vector<engine::Ref<engine::GameObject>> gameReSkin;
  std::vector<engine::Ref<JellyBase>> gameJelly;
  bool isEnd = false;
};
