// Cube vectors, in/out flags, the primitive table and the 256-entry case table.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "metaball/core/metaball_builder.h"

namespace {

using MB = MetaballBuilder;
using V = MB::MB3DCubeVector;

// Corners (as corner numbers) that edge e joins.
std::array<int, 2> EdgeCorners(int e) {
  // Edges 0 to 3 run along x, 4 to 7 along y and 8 to 11 along z; c1 and c2 are the offsets on the
  // next two axes in cyclic order. Edge 6 has axis 1, c1 = 0 and c2 = 1, so p is (1, 0, 0) and it
  // joins corners 1 and 3.
  const int axis = e / 4, c1 = e % 2, c2 = (e / 2) % 2;
  int p[3] = {0, 0, 0};
  p[(axis + 1) % 3] = c1;
  p[(axis + 2) % 3] = c2;
  // Corners are numbered x + 2y + 4z, so a step along the axis adds 1 << axis.
  const int lo = p[0] + 2 * p[1] + 4 * p[2];
  return {lo, lo + (1 << axis)};
}

// Edges with one end in and the other out. This uses only the corner numbering, so it checks the
// tables independently of them. Case 1 has just corner 0 in and gives edges 0, 4 and 8.
std::set<int> DifferingEdges(int cubeCase) {
  std::set<int> edges;
  for (int e = 0; e < 12; ++e) {
    const auto c = EdgeCorners(e);
    if (((cubeCase >> c[0]) & 1) != ((cubeCase >> c[1]) & 1)) edges.insert(e);
  }
  return edges;
}

// Packs the flags back into a case number; bFill is indexed z, y, x, which matches bits 2, 1 and 0
// of the corner number.
int CaseOf(const MB::MB3DCubeInOut& io) {
  int c = 0;
  for (int i = 0; i < 8; ++i) c |= io.bFill[(i >> 2) & 1][(i >> 1) & 1][i & 1] << i;
  return c;
}

// axisIdx names the single non-zero component, and is -1 when there is none or more than one.
TEST(CubeVector, AxisAndArithmetic) {
  EXPECT_EQ(V().axisIdx, -1);
  EXPECT_EQ(V(0, 0, 0).axisIdx, -1);
  EXPECT_EQ(V(0, -1, 0).axisIdx, 1);
  EXPECT_EQ(V(1, 1, 0).axisIdx, -1);
  EXPECT_EQ(V(1, 0, 1).axisIdx, -1);

  // Starting from non-zero components shows that SetAxisVector clears the other two.
  V v(1, 1, 1);
  v.SetAxisVector(2, 0);
  EXPECT_EQ(v.e, (std::array<int8_t, 3>{0, 0, 0}));
  EXPECT_EQ(v.axisIdx, -1);
  v = V(1, 1, 0);
  v.SetAxisVector(2, -1);
  EXPECT_EQ(v.e, (std::array<int8_t, 3>{0, 0, -1}));
  EXPECT_EQ(v.axisIdx, 2);

  const V neg = V(1, 0, 0) * -1;
  EXPECT_EQ(neg.e, (std::array<int8_t, 3>{-1, 0, 0}));
  EXPECT_EQ(neg.axisIdx, 0);
  const V sum = V(1, 0, 0) + V(0, 1, 0);
  EXPECT_EQ(sum.e, (std::array<int8_t, 3>{1, 1, 0}));
  EXPECT_EQ(sum.axisIdx, -1);

  // Writing a component keeps the axis as it was.
  V w(0, 0, 1);
  w.x() = 1;
  EXPECT_EQ(w.axisIdx, 2);
}

TEST(CubeInOut, FlagsFromCaseNumber) {
  const MB::MB3DCubeInOut six(static_cast<int8_t>(6));
  EXPECT_EQ(six.inCount, 2);
  EXPECT_EQ(CaseOf(six), 6);
  // The case number is passed as a signed byte, so -1 has all eight bits set and stands for case
  // 255.
  const MB::MB3DCubeInOut all(static_cast<int8_t>(-1));
  EXPECT_EQ(all.inCount, 8);
  EXPECT_EQ(CaseOf(all), 255);
  // Corner 5 is x = 1, y = 0, z = 1.
  const MB::MB3DCubeInOut five(static_cast<int8_t>(1 << 5));
  EXPECT_EQ(five.At(V(1, 0, 1)), 1);
  EXPECT_EQ(five.At(V(0, 0, 1)), 0);
}

TEST(PrimitivePatterns, ListsNameExactlyTheCrossingEdges) {
  for (int i = 0; i < MB::MB3D_PATTERN_COUNT; ++i) {
    SCOPED_TRACE("primitive " + std::to_string(i));
    const auto& p = MB::__primitivePatterns[i];
    const std::set<int> expected = DifferingEdges(CaseOf(p.InOut));
    EXPECT_LE(p.IndexCount(), 15);
    EXPECT_EQ(p.IndexCount() % 3, 0);
    // Comparing sets ignores order and repeats, so this checks which edges are used, not how they
    // form triangles.
    EXPECT_EQ(std::set<int>(p.IndexBuf.begin(), p.IndexBuf.end()), expected);
    if (p.IndexBufAlter) {
      EXPECT_EQ(std::set<int>(p.IndexBufAlter->begin(), p.IndexBufAlter->end()), expected);
    }
    // Only primitives 3 and 6 have an alternative list; the count is 0 for the others.
    const int alter = i == 3 ? 12 : i == 6 ? 15 : 0;
    EXPECT_EQ(p.IndexCountAlter(), alter);
  }
  EXPECT_EQ(MB::__primitivePatterns[0].IndexCount(), 0);
}

// One expected match: the primitive's frame placed in the cube, and the resulting edge numbers,
// three per triangle.
struct MatchRow {
  int cubeCase;
  int primitive;
  bool swapped;
  std::array<int8_t, 3> origin;
  std::array<const char*, 3> axes;
  std::vector<int> triangles;
};

// Names the first non-zero component, so it suits only vectors along one axis.
std::string AxisName(const V& v) {
  const char* names = "XYZ";
  for (int a = 0; a < 3; ++a) {
    if (v.e[a] != 0) return std::string(v.e[a] > 0 ? "+" : "-") + names[a];
  }
  return "0";
}

// Primitive 3 has corners 0 and 6 in. In the row for case 6 its origin lands on corner 2, and its
// corner 6, at (0, 1, 1), goes to (0, 1, 0) - Y + X = (1, 0, 0), corner 1; bits 1 and 2 make 6.
// Swapped rows list triangles in reverse: case 254 has 8, 4, 0 where case 1 has 0, 4, 8.
TEST(CubePatterns, MatchedFramesAndLists) {
  const std::vector<MatchRow> rows = {
      {0, 0, false, {0, 0, 0}, {"+X", "+Y", "+Z"}, {}},
      {1, 1, false, {0, 0, 0}, {"+X", "+Y", "+Z"}, {0, 4, 8}},
      {2, 1, false, {1, 0, 0}, {"-X", "+Z", "+Y"}, {0, 9, 6}},
      {3, 2, false, {0, 0, 0}, {"+Z", "+X", "+Y"}, {9, 6, 8, 4, 8, 6}},
      {6, 3, false, {0, 1, 0}, {"+Z", "-Y", "+X"}, {10, 4, 1, 9, 6, 0}},
      {7, 5, false, {1, 1, 0}, {"-X", "-Y", "+Z"}, {9, 6, 1, 9, 1, 10, 9, 10, 8}},
      {15, 8, false, {0, 0, 0}, {"+X", "+Y", "+Z"}, {10, 8, 11, 9, 11, 8}},
      {65, 3, false, {0, 0, 0}, {"+X", "+Y", "+Z"}, {0, 4, 8, 3, 5, 10}},
      {150, 13, false, {0, 0, 1}, {"+X", "-Z", "+Y"}, {2, 8, 5, 1, 10, 4, 3, 11, 7, 6, 0, 9}},
      {190, 3, true, {0, 0, 0}, {"+X", "+Y", "+Z"}, {4, 3, 10, 3, 4, 0, 3, 8, 5, 8, 3, 0}},
      {122, 6, true, {0, 0, 0}, {"+X", "+Y", "+Z"}, {7, 11, 1, 7, 1, 0, 7, 0, 8, 7, 8, 10, 7, 10, 3}},
      {248, 5, true, {1, 1, 0}, {"-X", "-Y", "+Z"}, {8, 10, 9, 10, 1, 9, 1, 6, 9}},
      {254, 1, true, {0, 0, 0}, {"+X", "+Y", "+Z"}, {8, 4, 0}},
      {255, 0, true, {0, 0, 0}, {"+X", "+Y", "+Z"}, {}},
  };
  for (const MatchRow& row : rows) {
    SCOPED_TRACE("case " + std::to_string(row.cubeCase));
    const auto& entry = MB::__cubePatterns[row.cubeCase];
    const auto& m = entry.MatchingInfo;
    EXPECT_EQ(m.PrimaryPatternIndex, row.primitive);
    EXPECT_EQ(m.bFlipInOut, row.swapped);
    EXPECT_EQ(m.Origin.e, row.origin);
    for (int a = 0; a < 3; ++a) EXPECT_EQ(AxisName(m.Axis[a]), row.axes[a]) << "axis " << a;
    // The entry's buffer has a fixed length, so only the part the chosen primitive list fills is
    // compared.
    const int n = m.GetTargetPrimitiveIndexBuffer().size();
    EXPECT_EQ(std::vector<int>(entry.IndexBuf.begin(), entry.IndexBuf.begin() + n), row.triangles);
  }
  // 200 reads back as 200 - 256 = -56.
  EXPECT_EQ(MB::__cubePatterns[200].PatternIdx, -56);
}

TEST(CubePatterns, EveryCaseListsExactlyItsCrossingEdges) {
  ASSERT_TRUE(MB::__bCubePatternsInitialized);
  int notSwapped[15] = {}, swapped[15] = {};
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    const auto& entry = MB::__cubePatterns[c];
    const auto& m = entry.MatchingInfo;
    // Must stop the test on failure, since the index is used on the count arrays below.
    ASSERT_GE(m.PrimaryPatternIndex, 0);
    // Exactly four corners in counts as not swapped, which is why primitives 8 to 14 have no
    // swapped cases.
    EXPECT_EQ(m.bFlipInOut, __builtin_popcount(c) > 4);
    (m.bFlipInOut ? swapped : notSwapped)[m.PrimaryPatternIndex]++;
    const int n = m.GetTargetPrimitiveIndexBuffer().size();
    EXPECT_EQ(std::set<int>(entry.IndexBuf.begin(), entry.IndexBuf.begin() + n), DifferingEdges(c));
    for (int i = n; i < 15; ++i) EXPECT_EQ(entry.IndexBuf[i], 0);
    // The swapped primitives 3 and 6 use their connected alternative lists.
    const int prim = m.PrimaryPatternIndex;
    const bool alter = m.bFlipInOut && (prim == 3 || prim == 6);
    // Compares addresses, so an equal copy of the list would not pass.
    EXPECT_EQ(&m.GetTargetPrimitiveIndexBuffer(),
              alter ? &*MB::__primitivePatterns[prim].IndexBufAlter : &MB::__primitivePatterns[prim].IndexBuf);
  }
  // The counts add up to 163 here and 93 below, 256 in all. The last seven here sum to 70, the
  // number of ways to pick four corners of eight.
  const int expectNot[15] = {1, 8, 12, 12, 4, 24, 24, 8, 6, 8, 6, 12, 24, 2, 12};
  const int expectSwap[15] = {1, 8, 12, 12, 4, 24, 24, 8, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(notSwapped[i], expectNot[i]) << "primitive " << i;
    EXPECT_EQ(swapped[i], expectSwap[i]) << "primitive " << i;
  }
}

}  // namespace
