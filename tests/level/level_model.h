#pragma once
// A small model of the level generator written directly from the rules of the road builder and
// of the gate and pickup placement, on the test pieces' shapes: it draws from the same random
// source in the same order and works out every piece, road point, obstacle, pickup, gate and
// marker without the scene. Tests compare a real level with it.
#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "level_templates.h"
#include "track/interpolation_points.h"

namespace level_model {

using engine::Quat;
using engine::Random;
using engine::Vec3;

struct Settings {
  int countGroup = 3;
  int minCountSegment = 3, maxCountSegment = 6;
  int minCountForwardInTurn = 2, maxCountForwardInTurn = 4;
  int minCountJelly = 1, maxCountJelly = 3;
  int kinds = 3;  // obstacle templates
  bool sharedJoints = false;
};

struct Placed {
  Vec3 position{0.f};
  Vec3 forward{0.f};
};
struct Obstacle : Placed {
  int kind = 0;
  float speed = 0.f;  // the animator float "Speed"; only kind 2 sets it
};
struct Gate : Placed {
  float ratio = 0.f;
};

struct Level {
  std::vector<TypeSegment> pieces;
  std::vector<float> startIndex, endIndex;
  std::vector<int> idPointSegment;
  std::vector<Vec3> roadPoints;
  std::vector<Obstacle> obstacles;
  std::vector<Placed> pickups;
  std::vector<Gate> gates;
  std::vector<Placed> markers;
};

inline std::vector<TypeSegment> PieceSequence(const Settings& s, std::vector<int>& idPointSegment) {
  std::vector<TypeSegment> seq;
  int n = Random::Range(s.minCountSegment, s.maxCountSegment);
  int f = Random::Range(s.minCountForwardInTurn, s.maxCountForwardInTurn);
  seq.push_back(TypeSegment::Start);
  int j = 0, streak = 0;
  bool lastLeft = false, downhill = false;
  for (int g = 0; g < s.countGroup; ++g) {
    for (int k = 0; k < n; ++k) {
      if (j < f) {
        seq.push_back(downhill ? TypeSegment::ForwardDown : TypeSegment::Forwad);
        ++j;
        continue;
      }
      bool left = Random::Range(-1, 2) == 1;
      if (left != lastLeft) {
        streak = 0;
      } else if (streak < 1) {
        ++streak;
      } else {
        left = !left;
        streak = 0;
      }
      lastLeft = left;
      seq.push_back(left ? (downhill ? TypeSegment::LeftDown : TypeSegment::Left)
                         : (downhill ? TypeSegment::RightDown : TypeSegment::Right));
      j = 0;
      f = Random::Range(s.minCountForwardInTurn, s.maxCountForwardInTurn);
    }
    n = Random::Range(s.minCountSegment, s.maxCountSegment);
    idPointSegment.push_back(static_cast<int>(seq.size()) - 1);
    downhill = !downhill;
  }
  seq.push_back(TypeSegment::Finish);
  return seq;
}

inline Placed Facing(const FollowPoint& p, const Vec3& offset) {
  return {p.position + offset, engine::LookRotation(-p.direction, engine::kUp) * Vec3{0.f, 0.f, 1.f}};
}

// `placeOn`, when given, is the road the placement walks instead of the model's own points: the
// two agree to rounding, and a level whose steps land exactly on a group's bound (pickups off:
// whole-unit steps) would otherwise be decided by that rounding.
inline Level Generate(const Settings& s, const std::vector<Vec3>* placeOn = nullptr) {
  Level level;
  level.pieces = PieceSequence(s, level.idPointSegment);

  // Each piece starts at the previous piece's attach point, turned as that point is.
  const level_test::PieceShapes shapes = level_test::Shapes(s.sharedJoints);
  std::vector<Vec3> collected;
  Vec3 position{0.f};
  Quat rotation = engine::EulerDegrees(-90.f, 180.f, 0.f);
  for (TypeSegment type : level.pieces) {
    const level_test::PieceShape& shape = shapes.Of(type);
    level.startIndex.push_back(static_cast<float>(collected.size()));
    for (const Vec3& local : shape.points) collected.push_back(position + rotation * local);
    level.endIndex.push_back(static_cast<float>(collected.size()));
    position = collected.back();
    rotation = rotation * engine::EulerDegrees(shape.lastEuler);
  }
  for (size_t i = 0; i + 1 < collected.size(); ++i) {
    const Vec3 d = collected[i] - collected[i + 1];
    if (glm::dot(d, d) >= 1e-10f) level.roadPoints.push_back(collected[i]);
  }

  InterpolationPoints track(placeOn ? *placeOn : level.roadPoints);
  const int groups = static_cast<int>(level.idPointSegment.size());
  // A group's end index counts collected points; the road has fewer, so it is held to the last
  // road point (as the generator does where templates do not keep it in range).
  auto groupEnd = [&](int g) {
    const int e = static_cast<int>(level.endIndex[static_cast<size_t>(level.idPointSegment[static_cast<size_t>(g)])]);
    const int last = static_cast<int>(track.pointsLength.size()) - 1;
    return track.pointsLength[static_cast<size_t>(std::min(std::max(e, 0), last))];
  };
  FollowPoint p(10.f);
  const float side = 1.4f;
  int kind = Random::Range(0, s.kinds);
  int lane = Random::Range(-1, 2);
  bool pair = Random::Range(0, 11) > 5;
  int pickups = Random::Range(s.minCountJelly, s.maxCountJelly);
  int limit = kind == 0 || kind == 2 ? 1 : kind == 1 ? Random::Range(1, 3) : 0;
  int count = 0;
  for (int g = 0; g < groups; ++g) {
    if (p.distance >= track.Length() - 10.f) break;
    if (g % 2 == 1) {
      p.distance = groupEnd(g - 1) + 10.f;
      while (p.distance < groupEnd(g) - 5.f) {
        track.GetFollowerPosition(p);
        Gate gate;
        static_cast<Placed&>(gate) = Facing(p, Vec3{0.f});
        gate.ratio = Random::Range(0.5f, 2.f);
        level.gates.push_back(gate);
        p.distance += 10.f;
      }
      pickups = Random::Range(s.minCountJelly, s.maxCountJelly);
      continue;
    }
    if (g > 0) p.distance = groupEnd(g - 1) + 5.f;
    while (p.distance < groupEnd(g) - 5.f) {
      track.GetFollowerPosition(p);
      Obstacle o;
      static_cast<Placed&>(o) = Facing(p, engine::SideVector(p.direction) * static_cast<float>(lane) * side);
      o.kind = kind;
      if (kind == 2) o.speed = lane > 0 ? -1.f : 1.f;
      level.obstacles.push_back(o);
      const int previous = lane;
      int candidate = lane;
      if (pair && count < limit) {
        ++count;
      } else {
        pair = pair ? false : Random::Range(0, 11) > 5;
        kind = Random::Range(0, s.kinds);
        if (pickups < 1) {
          p.distance += pair ? 10.f : 0.f;
        } else {
          p.distance += static_cast<float>(Random::Range(2, 6));
          candidate = Random::Range(-1, 2);
          track.GetFollowerPosition(p);
          level.pickups.push_back(
              Facing(p, engine::SideVector(p.direction) * static_cast<float>(candidate) * side + Vec3{0.f, 0.5f, 0.f}));
          p.distance += static_cast<float>(Random::Range(3, 6));
        }
        count = 0;
        if (kind == 0 || kind == 2)
          limit = 1;
        else if (kind == 1)
          limit = Random::Range(1, 3);
      }
      if (kind == 0 || kind == 1) {
        while (candidate == previous) candidate = Random::Range(-1, 2);
      } else if (kind == 2) {
        candidate = pair ? (previous == -1 ? 1 : -1) : Random::Range(-1, 2);
      }
      lane = candidate;
    }
  }
  for (int g = 0; g < groups; ++g) {
    p.distance = groupEnd(g) - 2.f;
    track.GetFollowerPosition(p);
    level.markers.push_back(Facing(p, Vec3{0.f}));
  }
  return level;
}

}  // namespace level_model
