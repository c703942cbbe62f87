/*
 * Checks sampling of a polyline by distance travelled, first against values worked out by hand on
 * one small bend, then for exact agreement with a plain linear search on random roads. The sampled
 * direction points backwards along the track. A distance at or past the end yields the last point
 * and leaves the caller's direction as it was. Sampling goes through GetPosition or through a
 * FollowPoint, which can also pose a transform.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "track/interpolation_points.h"
#include "support/expect_near.h"

using engine::Vec3;

namespace {

// Its length is neither 0 nor 1, so finding it after a sample shows that no direction was written.
const Vec3 kUnset{9.f, 9.f, 9.f};

// Straight ahead, a repeated point, right, then down: cumulative lengths 0, 2, 2, 4, 5.
std::vector<Vec3> Bend() { return {{0, 0, 0}, {0, 0, 2}, {0, 0, 2}, {2, 0, 2}, {2, -1, 2}}; }

}  // namespace

TEST(InterpolationPoints, CumulativeLengthsAndTotal) {
  InterpolationPoints track(Bend());
  EXPECT_EQ(track.pointsLength, (std::vector<float>{0, 2, 2, 4, 5}));
  EXPECT_FLOAT_EQ(track.Length(), 5.f);
  // Exact equality matters here: the scan in MatchesAScanFromTheStart ends because a d below
  // Length() is also below the last table entry.
  EXPECT_EQ(track.Length(), track.pointsLength.back());

  InterpolationPoints single({{1, 2, 3}});
  EXPECT_EQ(single.pointsLength, std::vector<float>{0});
  EXPECT_EQ(single.Length(), 0.f);
}

TEST(InterpolationPoints, SamplesByDistance) {
  const float r2 = std::sqrt(0.5f);
  const Vec3 across = Vec3{-2, 1, 0} / std::sqrt(5.f);  // p[2] - p[4], normalised
  struct Case {
    const char* what;
    float d;
    Vec3 position;
    Vec3 direction;  // kUnset: left as it was
  };
  // Worked example for d = 1: on the segment p0 to p1, t = 0.5, A = p0 - p2 = (0, 0, -2) and B =
  // p1 - p3 = (-2, 0, 0). Halfway between them lies (-1, 0, -1), which normalises to (-r2, 0,
  // -r2).
  const Case cases[] = {
      {"start: central difference p0 - p2", 0.f, {0, 0, 0}, {0, 0, -1}},
      {"before the start samples as the start", -3.f, {0, 0, 0}, {0, 0, -1}},
      {"inside the first segment blends A and B", 1.f, {0, 0, 1}, {-r2, 0, -r2}},
      {"inner joint on a repeated point: segment after it, t = 0", 2.f, {0, 0, 2}, across},
      {"second-to-last segment keeps B = A", 3.f, {1, 0, 2}, across},
      {"just before the last segment", 3.999f, {1.999f, 0, 2}, across},
      {"last segment starts: direction jumps to p3 - p4", 4.f, {2, 0, 2}, {0, 1, 0}},
      {"descending last segment, just below the end", 4.999f, {2, -0.999f, 2}, {0, 1, 0}},
      {"exactly the end: last point, direction kept", 5.f, {2, -1, 2}, kUnset},
      {"beyond the end", 40.f, {2, -1, 2}, kUnset},
  };
  InterpolationPoints track(Bend());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec3 dir = kUnset;
    ExpectNear(track.GetPosition(c.d, dir), c.position, 1e-4f);
    ExpectNear(dir, c.direction);

    FollowPoint point(c.d);
    // A new point starts with a zero direction, so the marker is set by hand to show whether the
    // sampler keeps it.
    point.direction = kUnset;
    track.GetFollowerPosition(point);
    ExpectNear(point.position, c.position, 1e-4f);
    ExpectNear(point.direction, c.direction);
  }
}

TEST(InterpolationPoints, OnePointAndAllRepeatedPointsGiveThatPoint) {
  for (const auto& pts : {std::vector<Vec3>{{1, 2, 3}}, std::vector<Vec3>{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}) {
    InterpolationPoints track(pts);
    // Both tracks have length 0, so even d = 0 counts as the end and the direction is kept.
    for (float d : {0.f, 0.5f, 10.f}) {
      Vec3 dir = kUnset;
      ExpectNear(track.GetPosition(d, dir), {1, 2, 3});
      ExpectNear(dir, kUnset);
    }
  }
}

TEST(InterpolationPoints, EmptyPointListIsRefused) {
  try {
    InterpolationPoints track({});
    FAIL() << "an empty track was accepted";
  } catch (const engine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("empty"), std::string::npos);
  }
}

// The segment search must pick exactly the segment a scan from the start would pick, in
// any order of samples, so the fast search is checked against the plain scan on random roads with repeated points.
TEST(InterpolationPoints, MatchesAScanFromTheStart) {
  engine::Random::Seed(7);
  for (int road = 0; road < 20; ++road) {
    std::vector<Vec3> pts{{0, 0, 0}};
    const int n = engine::Random::Range(2, 60);
    for (int i = 1; i < n; ++i) {
      if (engine::Random::Range(0, 5) == 0) {
        pts.push_back(pts.back());
      } else {
        pts.push_back(pts.back() + Vec3{engine::Random::Range(-1.f, 1.f), engine::Random::Range(-1.f, 0.2f),
                                        engine::Random::Range(0.1f, 2.f)});
      }
    }
    InterpolationPoints track(pts);
    const auto& L = track.pointsLength;
    // The total itself takes the end branch; on a road of nonzero length, the next float below it
    // is the largest distance that still falls inside a segment.
    std::vector<float> ds{track.Length(), std::nextafter(track.Length(), 0.f)};
    for (float l : L) ds.push_back(l);
    for (int i = 0; i < 50; ++i) ds.push_back(engine::Random::Range(0.f, track.Length()));
    // Sweeps forwards and backwards in small steps, as movers sample.
    for (int i = 0; i <= 300; ++i) ds.push_back(track.Length() * static_cast<float>(i) / 300.f);
    for (int i = 300; i >= 0; --i) ds.push_back(track.Length() * static_cast<float>(i) / 300.f);
    for (float d : ds) {
      Vec3 dir = kUnset;
      const Vec3 got = track.GetPosition(d, dir);
      if (d >= track.Length()) {
        EXPECT_EQ(got, pts.back());
        continue;
      }
      // The strict comparison passes over zero-length segments, which keeps the divisor below
      // above zero: with lengths 0, 2, 2, 4, 5, d = 2 stops at k = 3 and gives t = 0. L[0] is 0
      // and d is not negative, so k ends at 1 or more and L[k - 1] exists.
      size_t k = 0;
      while (!(L[k] > d)) ++k;
      const float t = engine::Clamp01((d - L[k - 1]) / glm::distance(pts[k - 1], pts[k]));
      // Compared without tolerance, so the same formula in another order of operations could fail
      // through rounding alone.
      EXPECT_EQ(got, pts[k - 1] + (pts[k] - pts[k - 1]) * t) << "road " << road << " d " << d;
      EXPECT_NEAR(glm::length(dir), 1.f, 1e-4f);
    }
  }
}

TEST(FollowPoint, PosesItsFollowerInsideTheTrackOnly) {
  engine::Scene scene;
  scene.playing = false;
  auto* mover = scene.CreateObject("mover");
  InterpolationPoints track({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}});

  FollowPoint fresh(&mover->transform(), 3.f);
  EXPECT_EQ(fresh.position, Vec3(0.f));
  EXPECT_EQ(fresh.direction, Vec3(0.f));

  FollowPoint point(&mover->transform(), 3.f);
  track.GetFollowerPosition(point);
  ExpectNear(mover->transform().Position(), point.position);
  // The follower faces forward along the track, against the sampled direction.
  ExpectNear(mover->transform().Forward(), -point.direction);
  EXPECT_GT(mover->transform().Forward().z, 0.f);

  const Vec3 held = mover->transform().Position();
  // The track is 20 long, so 25 lies past its end: the point moves to the last position while the
  // transform stays put.
  point.distance = 25.f;
  track.GetFollowerPosition(point);
  ExpectNear(point.position, {10, 0, 10});
  ExpectNear(mover->transform().Position(), held);

  // A destroyed follower is no longer posed.
  scene.Destroy(mover);
  point.distance = 5.f;
  track.GetFollowerPosition(point);
  ExpectNear(point.position, {0, 0, 5});
}
