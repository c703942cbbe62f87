#pragma once
// Test templates for level generation: road pieces with known path points, a gate with
// its boxes and preview box, obstacles, a pickup and a marker, and a scene that holds a
// GenerateLevel wired to them.
//
// Road pieces are authored as the builder expects them: the start piece is turned to
// Euler (-90, 180, 0), so in a piece's own frame the road runs along +y, "up" is +z and
// the world's right is -x. Every piece is 10 units long on the level; a downhill piece
// drops 2 units over its 10 units of forward run.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"
#include "level/generate_level.h"

namespace level_test {

using engine::Vec3;

struct PieceShape {
  std::vector<Vec3> points;  // local path points; the last is the attach point
  Vec3 lastEuler{0.f};       // local Euler angles of the attach point
};

inline engine::MeshRenderer* AddRenderer(engine::Scene& scene, engine::Transform* parent, const std::string& name,
                                         int materials = 1) {
  auto* go = scene.CreateObject(name, parent);
  go->AddComponent<engine::MeshFilter>();
  auto* mr = go->AddComponent<engine::MeshRenderer>();
  mr->materials.assign(static_cast<size_t>(materials), engine::Material("road"));
  return mr;
}

inline engine::Template<RoadSegment> Piece(TypeSegment type, PieceShape shape) {
  return [type, shape](engine::Scene& scene) {
    auto* go = scene.CreateObject("piece" + std::to_string(static_cast<int>(type)));
    auto* seg = go->AddComponent<RoadSegment>();
    seg->typeSegment = type;
    seg->segmentT = &go->transform();
    seg->parentPoints = &scene.CreateObject("points", &go->transform())->transform();
    for (size_t i = 0; i < shape.points.size(); ++i) {
      auto* p = scene.CreateObject("p" + std::to_string(i), seg->parentPoints);
      p->transform().SetLocalPosition(shape.points[i]);
      if (i + 1 == shape.points.size()) p->transform().SetLocalEulerAngles(shape.lastEuler);
    }
    seg->segmentMr = {AddRenderer(scene, &go->transform(), "road", 2), AddRenderer(scene, &go->transform(), "rail", 2)};
    // Pieces wait inactive until the builder has placed them.
    go->SetActive(false);
    return seg;
  };
}

// The shape of every piece kind. With shared joints every piece starts with a point at its
// own origin, which repeats the previous piece's attach point; without, a piece's first point
// lies 5 units in.
struct PieceShapes {
  PieceShape start, finish, forward, forwardDown, right, rightDown, left, leftDown;
  const PieceShape& Of(TypeSegment type) const {
    switch (type) {
      case TypeSegment::Start: return start;
      case TypeSegment::Finish: return finish;
      case TypeSegment::Forwad: return forward;
      case TypeSegment::ForwardDown: return forwardDown;
      case TypeSegment::Right: return right;
      case TypeSegment::RightDown: return rightDown;
      case TypeSegment::Left: return left;
      default: return leftDown;
    }
  }
};

inline PieceShapes Shapes(bool sharedJoints, PieceShape finish = {{{0, 5, 0}, {0, 10, 0}, {0, 15, 0}}}) {
  auto shape = [&](std::vector<Vec3> pts, Vec3 euler = Vec3(0.f)) {
    if (sharedJoints) pts.insert(pts.begin(), Vec3(0.f));
    return PieceShape{pts, euler};
  };
  PieceShapes s;
  s.start = {{{0, 0, 0}, {0, 10, 0}}};
  s.finish = finish.points.empty() ? finish : shape(finish.points);
  s.forward = shape({{0, 5, 0}, {0, 10, 0}});
  s.forwardDown = shape({{0, 5, -1}, {0, 10, -2}});
  // A right turn in the world is +90 degrees about the piece's own z axis.
  s.right = shape({{0, 5, 0}, {-5, 5, 0}}, {0, 0, 90});
  s.rightDown = shape({{0, 5, -1}, {-5, 5, -2}}, {0, 0, 90});
  s.left = shape({{0, 5, 0}, {5, 5, 0}}, {0, 0, -90});
  s.leftDown = shape({{0, 5, -1}, {5, 5, -2}}, {0, 0, -90});
  return s;
}

inline Segments RoadPieces(bool sharedJoints, PieceShape finish = {{{0, 5, 0}, {0, 10, 0}, {0, 15, 0}}}) {
  const PieceShapes shapes = Shapes(sharedJoints, finish);
  Segments s;
  s.start = Piece(TypeSegment::Start, shapes.start);
  s.finish = Piece(TypeSegment::Finish, shapes.finish);
  s.forward = Piece(TypeSegment::Forwad, shapes.forward);
  s.forwardDown = Piece(TypeSegment::ForwardDown, shapes.forwardDown);
  s.right = Piece(TypeSegment::Right, shapes.right);
  s.rightDown = Piece(TypeSegment::RightDown, shapes.rightDown);
  s.left = Piece(TypeSegment::Left, shapes.left);
  s.LeftDown = Piece(TypeSegment::LeftDown, shapes.leftDown);
  return s;
}

// A gate: pillars, bar, preview box and the effect copy, with six renderers in that
// order (indices 3 to 5 are the effect copy's parts).
inline engine::Template<EnemyFrame> Gate() {
  return [](engine::Scene& scene) {
    auto* go = scene.CreateObject("gate");
    go->tag = "EnemyFrame";
    auto* g = go->AddComponent<EnemyFrame>();
    g->_offset = 0.f;  // the layouts the tests expect have no clearance above the blob
    g->enemyGo = go;
    g->enemyT = &go->transform();
    g->enemyAnim = go->AddComponent<engine::Animator>();
    auto box = [&](const std::string& name, engine::Transform* parent) {
      engine::MeshRenderer* mr = AddRenderer(scene, parent, name);
      return std::pair{&mr->transform(), mr};
    };
    auto [l, lMr] = box("lCube", &go->transform());
    auto [r, rMr] = box("RCube", &go->transform());
    auto [t, tMr] = box("TCube", &go->transform());
    g->lCube = l;
    g->RCube = r;
    g->TCube = t;
    auto [cube, cubeMr] = box("cube", &go->transform());
    g->cubeT = cube;
    g->cubeAnim = cube->gameObject().AddComponent<engine::Animator>();
    g->parentCube2 = &scene.CreateObject("effect", &go->transform())->transform();
    auto [l2, l2Mr] = box("lCube2", g->parentCube2);
    auto [r2, r2Mr] = box("RCube2", g->parentCube2);
    auto [t2, t2Mr] = box("TCube2", g->parentCube2);
    g->lCube2 = l2;
    g->RCube2 = r2;
    g->TCube2 = t2;
    for (auto* c : {l2, r2, t2}) c->gameObject().SetActive(false);
    g->enemyMr = {lMr, rMr, tMr, l2Mr, r2Mr, t2Mr};
    (void)cubeMr;
    g->color1 = {1, 0, 0, 1};
    g->color2 = {0, 0, 1, 0};
    g->timeEffectAnim = 0.25f;
    g->scaleKof = 0.5f;
    scene.CreateObject("exit", &go->transform())->tag = "EndEnemyFrame";
    g->SetValues(0.4f, 1.f, 1.f);
    return g;
  };
}

inline engine::Template<Enemy> Obstacle(int kind) {
  return [kind](engine::Scene& scene) {
    auto* go = scene.CreateObject("enemy" + std::to_string(kind));
    go->tag = "Enemy";
    auto* e = go->AddComponent<Enemy>();
    e->enemyGo = go;
    e->enemyT = &go->transform();
    e->enemyAnim = go->AddComponent<engine::Animator>();
    e->enemyMr = {AddRenderer(scene, &go->transform(), "body")};
    return e;
  };
}

inline engine::Template<JellyBase> Pickup() {
  return [](engine::Scene& scene) {
    auto* go = scene.CreateObject("pickup");
    auto* j = go->AddComponent<JellyBase>();
    j->jellyGo = go;
    j->jellyT = &go->transform();
    go->AddComponent<engine::MeshFilter>();
    j->jellyMr = go->AddComponent<engine::MeshRenderer>();
    j->jellyMr->enabled = false;
    go->SetActive(false);
    return j;
  };
}

inline engine::Template<engine::GameObject> Marker() {
  return [](engine::Scene& scene) {
    auto* go = scene.CreateObject("marker");
    scene.CreateObject("trigger", &go->transform())->tag = "ReSkin";
    return go;
  };
}

// A scene with a GenerateLevel wired to the test templates. Counts default to fixed
// groups of `n` straight pieces.
struct LevelScene {
  engine::Scene scene;
  GenerateLevel* level = nullptr;

  explicit LevelScene(bool sharedJoints = false) {
    scene.playing = false;
    auto* root = scene.CreateObject("level");
    level = root->AddComponent<GenerateLevel>();
    level->roadSegments = RoadPieces(sharedJoints);
    level->roadParent = &scene.CreateObject("road")->transform();
    level->enemyParent = &scene.CreateObject("enemies")->transform();
    level->enemyFrameParent = &scene.CreateObject("gates")->transform();
    level->reSkinParent = &scene.CreateObject("markers")->transform();
    level->jellyParent = &scene.CreateObject("pickups")->transform();
    level->enemy = {Obstacle(0), Obstacle(1), Obstacle(2)};
    level->enemyFrame = Gate();
    level->reSkinGo = Marker();
    level->jellyGo = Pickup();
    Groups(2, 4, 100);
    Pickups(false);
    // Unscaled steps between rows, rows of two about half of the time, a gate every ten units.
    level->enemySpacing = 1.f;
    level->pairThreshold = 5;
    level->gateSpacing = 10.f;
  }

  // `count` groups of exactly n pieces, a turn after every `straight` straight pieces.
  void Groups(int count, int n, int straight) {
    level->countGroup = count;
    level->minCountSegment = n;
    level->maxCountSegment = n + 1;
    level->minCountForwardInTurn = straight;
    level->maxCountForwardInTurn = straight + 1;
  }
  void Pickups(bool on) {
    level->minCountJelly = on ? 1 : 0;
    level->maxCountJelly = on ? 2 : 1;
  }
};

}  // namespace level_test
