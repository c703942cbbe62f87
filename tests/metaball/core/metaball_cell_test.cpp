/*
 * Checks the flat cell list and the cell tree: spacing on insertion, positions written as text and
 * read back, and the tree's rotations, distances and lifetime. Text makes a round trip through
 * either type: GetPositionsString or GetStringExpression writes it, ReadPositionsString or
 * ConstructFromString parses it, and the tests compare the positions or the text written again. A
 * failed read is examined through its message and through the cells it leaves behind. Tree nodes
 * share ownership of their children but not of their parent, which is why some tests keep a node
 * longer than its tree.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "support/decimal_comma_locale.h"
#include "engine/core/error.h"
#include "metaball/core/metaball_cell.h"
#include "support/expect_near.h"

using engine::Vec3;

namespace {

// Returns the message of the engine::Error thrown by the read, or an empty string when nothing was
// thrown; other exception types pass through and fail the test.
std::string ErrorOf(MetaballCellCluster& cluster, const std::string& text) {
  try {
    cluster.ReadPositionsString(text);
  } catch (const engine::Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(MetaballCellCluster, SpacingRuleIsStrictAndUsesOnlyTheNewRadius) {
  MetaballCellCluster cluster;
  ASSERT_TRUE(cluster.AddCell({0, 0, 0}, 0.f, 5.f));
  // Exactly 2 away with coefficient 2 and radius 1: accepted (the other cell's radius 5 is irrelevant).
  EXPECT_TRUE(cluster.AddCell({2, 0, 0}, 2.f, 1.f));
  // The limit is coefficient times new radius, 2 * 1 = 2, and 1.99 from the first cell is below
  // it: the result is null and the count stays at 2.
  EXPECT_EQ(cluster.AddCell({0, 1.99f, 0}, 2.f, 1.f), nullptr);
  EXPECT_EQ(cluster.CellCount(), 2);
  // Coefficient 0 never refuses, not even a cell on top of another.
  EXPECT_TRUE(cluster.AddCell({0, 0, 0}, 0.f, 1.f));
  EXPECT_EQ(cluster.CellCount(), 3);
}

TEST(MetaballCellCluster, DefaultsComeFromTheClusterAtAddTime) {
  MetaballCellCluster cluster;
  auto plain = cluster.AddCell({1, 2, 3}, 0.f);
  // A new cluster has a base radius of 0, which a cell added without a radius takes over.
  EXPECT_EQ(plain->radius, 0.f);
  EXPECT_EQ(plain->baseColor, Vec3(1, 1, 1));
  EXPECT_EQ(plain->density, 1.f);
  EXPECT_FALSE(plain->tag.has_value());
  EXPECT_EQ(plain->modelRotation, engine::kIdentity);

  cluster.SetBaseRadius(0.7f);
  // The missing radius falls back to the base radius just set, and the colour's alpha of 0.5 has
  // no place in the three-part baseColor.
  auto coloured = cluster.AddCell({0, 0, 0}, 0.f, std::nullopt, engine::Color{0.2f, 0.4f, 0.6f, 0.5f}, "Arm");
  EXPECT_EQ(coloured->radius, 0.7f);
  EXPECT_EQ(coloured->baseColor, Vec3(0.2f, 0.4f, 0.6f));
  EXPECT_EQ(coloured->tag, "Arm");
  EXPECT_EQ(plain->radius, 0.f);  // earlier cells keep what they got
}

TEST(MetaballCellCluster, GetFindRemoveWorkByIdentity) {
  MetaballCellCluster a, b;
  auto a0 = a.AddCell({1, 1, 1}, 0.f, 1.f);
  auto a1 = a.AddCell({2, 2, 2}, 0.f, 1.f);
  auto twin = b.AddCell({1, 1, 1}, 0.f, 1.f);  // equal values, other object
  EXPECT_EQ(a.FindCell(a1), 1);
  EXPECT_EQ(a.FindCell(twin), -1);
  EXPECT_EQ(a.GetCell(0), a0);
  // Valid indices are 0 and 1 here; both ends of the range throw instead of returning null.
  EXPECT_THROW(a.GetCell(2), std::out_of_range);
  EXPECT_THROW(a.GetCell(-1), std::out_of_range);

  a.RemoveCell(twin);  // absent: nothing happens
  EXPECT_EQ(a.CellCount(), 2);
  a.RemoveCell(a0);
  EXPECT_EQ(a.CellCount(), 1);
  // Removal closes the gap, so a1 moves from index 1 to index 0 and indices held from before are
  // stale.
  EXPECT_EQ(a.GetCell(0), a1);
  a.ClearCells();
  EXPECT_EQ(a.CellCount(), 0);
}

TEST(MetaballCellCluster, PositionsTextIsThreeDecimalsWithDotWhateverTheLocale) {
  // A locale with a decimal comma must not leak into the text.
  DecimalCommaLocale comma;
  // Without the comma locale in force the checks below would prove nothing, so the test stops if
  // setting it up reported an error.
  ASSERT_EQ(comma.Error(), "");

  MetaballCellCluster cluster;
  EXPECT_EQ(cluster.GetPositionsString(), "");
  cluster.AddCell({1, 0, -2.5f}, 0.f);
  cluster.AddCell({0.1234f, 5, 6}, 0.f);
  EXPECT_EQ(cluster.GetPositionsString(), "(1.000, 0.000, -2.500);(0.123, 5.000, 6.000)");
  cluster.ClearCells();
  cluster.AddCell({0.5f, 2, 3.14159f}, 0.f);
  cluster.AddCell({-0.0004f, 12345.6789f, -1000}, 0.f);
  // -0.0004 rounds to zero and is written without its minus sign, as 0.000 and not -0.000.
  EXPECT_EQ(cluster.GetPositionsString(), "(0.500, 2.000, 3.142);(0.000, 12345.679, -1000.000)");

  MetaballCellCluster back;
  // Still under the comma locale: the parser has to take the dot as the decimal separator as well.
  back.ReadPositionsString("(1.5, 2, 3)");
  ExpectNear(back.GetCell(0)->modelPosition, {1.5f, 2, 3});
}

TEST(MetaballCellCluster, PositionsTextRoundTripKeepsOrderAndRounds) {
  MetaballCellCluster src;
  src.AddCell({0.12345f, -7.0006f, 3}, 0.f);
  src.AddCell({100, 0.0005f, -0.25f}, 0.f);
  src.AddCell({0, 0, 0}, 0.f);
  MetaballCellCluster dst;
  dst.SetBaseRadius(0.3f);
  dst.AddCell({9, 9, 9}, 0.f);  // replaced by the read
  dst.ReadPositionsString(src.GetPositionsString());
  ASSERT_EQ(dst.CellCount(), 3);
  ExpectNear(dst.GetCell(0)->modelPosition, {0.123f, -7.001f, 3});
  ExpectNear(dst.GetCell(1)->modelPosition, {100, 0.001f, -0.25f});
  ExpectNear(dst.GetCell(2)->modelPosition, {0, 0, 0});
  // The text carries positions alone, so radius and colour come from the reading cluster's
  // defaults.
  EXPECT_EQ(dst.GetCell(0)->radius, 0.3f);
  EXPECT_EQ(dst.GetCell(0)->baseColor, Vec3(1, 1, 1));
  // Rounding happens once, in the first write; 0.12345 became 0.123, and writing 0.123 again
  // changes nothing.
  EXPECT_EQ(dst.GetPositionsString(), src.GetPositionsString());
}

TEST(MetaballCellCluster, ReadingEntriesThatParse) {
  struct Case {
    const char* text;
    Vec3 first;
    int count;
  };
  // Missing fields count as 0, so (7) gives (7, 0, 0), and the opening parenthesis may be absent;
  // the closing one may not, as the failure test further down shows.
  const Case cases[] = {
      {"(1, 2)", {1, 2, 0}, 1},
      {"( 1.5 ,2,3,4)", {1.5f, 2, 3}, 1},
      {"1,2,3)", {1, 2, 3}, 1},
      {"(-1e2, .5, 3.)", {-100, 0.5f, 3}, 1},
      {"(7)", {7, 0, 0}, 1},
      {"(1, 2, 3, junk)", {1, 2, 3}, 1},  // fields after the third are ignored
      {"(1, 2, 3);(4, 5, 6)", {1, 2, 3}, 2},
      {"(+1, +2.5, -3)", {1, 2.5f, -3}, 1},       // a leading plus, as in any other number text
      {"(1e-50, -1e-50, 1e-400)", {0, 0, 0}, 1},  // too small for a float: 0
      {"(3.4e38, -3.4e38, 1E+2)", {3.4e38f, -3.4e38f, 100}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MetaballCellCluster cluster;
    cluster.ReadPositionsString(c.text);
    // Fatal on purpose: GetCell(0) below would throw on an empty cluster.
    ASSERT_EQ(cluster.CellCount(), c.count);
    ExpectNear(cluster.GetCell(0)->modelPosition, c.first);
  }
}

TEST(MetaballCellCluster, ReadingFailsClearlyAndKeepsEarlierEntries) {
  MetaballCellCluster cluster;
  cluster.AddCell({1, 1, 1}, 0.f);
  EXPECT_EQ(ErrorOf(cluster, ""), "invalid input positions data :");
  // The cell added above is gone although the read failed: old cells are dropped even when the new
  // text is unusable.
  EXPECT_EQ(cluster.CellCount(), 0);

  // These cover a missing or misplaced parenthesis, empty fields, characters left over after a
  // number, and values that are not finite decimal floats. Size matters in one direction: 1e99 is
  // too large and fails, while 1e-50 reads as 0.
  const char* bad[] = {
      "()",          "(1, 2",       ")(1, 2, 3)",  "(1,,2)",        "(1, 2,)",           "(1x, 2, 3)",
      "(1 2, 3)",    "(+, 1, 2)",   "(nan, 1, 2)", "(inf, 0, 0)",   "(1e99, 0, 0)",      "(0x10, 1, 2)",
      "(+-1, 0, 0)", "(++1, 0, 0)", "(1e, 0, 0)",  "(1e400, 0, 0)", "(-Infinity, 0, 0)", "(., 0, 0)"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    const std::string message = ErrorOf(cluster, text);
    EXPECT_NE(message.find("invalid vector data :"), std::string::npos) << message;
    EXPECT_NE(message.find(text), std::string::npos) << message;
    EXPECT_EQ(cluster.CellCount(), 0);
  }

  // A trailing ";" leaves an empty last entry: the first cell is added, then the read fails.
  EXPECT_NE(ErrorOf(cluster, "(1, 2, 3); "), "");
  ASSERT_EQ(cluster.CellCount(), 1);
  ExpectNear(cluster.GetCell(0)->modelPosition, {1, 2, 3});
  // The old cell is cleared and (1, 2, 3) from this text is added before the unclosed second entry
  // throws, so the count is 1 again.
  EXPECT_THROW(cluster.ReadPositionsString("(1, 2, 3);(4, 5"), engine::Error);
  EXPECT_EQ(cluster.CellCount(), 1);
}

TEST(MetaballCellCluster, ErrorMessagesQuoteABoundedExcerpt) {
  MetaballCellCluster cluster;
  // About a million digits followed by an x, which makes the field unreadable; the message may
  // quote the beginning but not the whole entry.
  const std::string huge = "(" + std::string(1 << 20, '7') + "x, 0, 0)";
  const std::string message = ErrorOf(cluster, huge);
  EXPECT_NE(message.find("invalid vector data :(777"), std::string::npos) << message.substr(0, 200);
  EXPECT_LT(message.size(), 400u);
}

TEST(MetaballCellCluster, EveryWrittenTextReadsBackToTheSameText) {
  // The values sit at the edges of the format: the largest float needs 39 digits before the dot,
  // the smallest ones round to 0.000, and 16777217 is 2^24 + 1, which a float stores as 16777216.
  const float extremes[] = {std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            -0.0004f,
                            0.0005f,
                            16777217.f,
                            1e-30f};
  MetaballCellCluster src;
  for (const float v : extremes) src.AddCell({v, -v, v * 0.5f}, 0.f);
  const std::string text = src.GetPositionsString();
  MetaballCellCluster back;
  back.ReadPositionsString(text);
  ASSERT_EQ(back.CellCount(), src.CellCount());
  // Texts are compared, not positions, because three decimals lose small values: 0.0005 comes back
  // as 0.001.
  EXPECT_EQ(back.GetPositionsString(), text);
  EXPECT_EQ(back.GetCell(0)->modelPosition.x, std::numeric_limits<float>::max());

  // A position that is not a number has no text form: writing it fails instead of producing a
  // text that cannot be read.
  for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    // Adding accepts the value without complaint, so the check sits in the writer; the tree below
    // behaves the same way.
    MetaballCellCluster c;
    c.AddCell({0, bad, 0}, 0.f);
    EXPECT_THROW(c.GetPositionsString(), engine::Error);
    auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 1.f);
    root->AddChild({bad, 0, 0}, 1.f, 0.f);
    EXPECT_THROW(root->GetStringExpression(), engine::Error);
  }
}

TEST(MetaballCellCluster, ReadingWithoutSpacingKeepsEveryEntry) {
  // No spacing is required when reading, so all 64,000 cells are kept, even where they coincide.
  std::string text;
  // The separator goes before each entry except the first, since a trailing one would make the
  // read fail. With i % 100 as x, 640 cells share each of the 100 positions.
  for (int i = 0; i < 64000; ++i) text += (i ? ";(" : "(") + std::to_string(i % 100) + ", 0, 0)";
  MetaballCellCluster cluster;
  cluster.ReadPositionsString(text);
  EXPECT_EQ(cluster.CellCount(), 64000);
  auto tree = SkinnedMetaballCell::ConstructFromString(text, 1.f);
  EXPECT_EQ(tree->CellCount(), 64000);
}

TEST(MetaballCellCluster, ParseVectorNeverReadsPastItsInput) {
  // A view into a larger buffer: the ")" and digits after the view must not be seen.
  const std::string buffer = "(1, 2, 3)";
  // The first seven characters end after the second comma, so the third number and the closing
  // parenthesis lie just outside the view; all nine make a complete vector.
  EXPECT_THROW(MetaballCellCluster::ParseVector3(std::string_view(buffer).substr(0, 7)), engine::Error);
  ExpectNear(MetaballCellCluster::ParseVector3(std::string_view(buffer).substr(0, 9)), {1, 2, 3});
}

TEST(SkinnedMetaballCell, TreeTextGivesOneLevelTree) {
  // The first entry becomes the root and the others its direct children, in text order.
  auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0);(0, 1, 0);(1, 0, 0)", 0.5f);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->CellCount(), 3);
  ASSERT_EQ(root->children.size(), 2u);
  EXPECT_TRUE(root->IsRoot());
  EXPECT_TRUE(root->IsBranch());
  for (const auto& child : root->children) {
    EXPECT_EQ(child->distanceFromRoot, 1);
    EXPECT_TRUE(child->IsTerminal());
    EXPECT_EQ(child->parent, root.get());
    EXPECT_EQ(child->radius, 0.5f);
  }
  // Unlike cells added to a cluster, which default to white, a root built from text is black.
  EXPECT_EQ(root->baseColor, Vec3(0, 0, 0));

  // A deeper tree written out reads back flat, with the same positions in pre-order.
  auto deep = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 1.f);
  auto a = deep->AddChild({0, 1, 0}, 1.f, 0.f);
  a->AddChild({0, 2, 0}, 1.f, 0.f);
  deep->AddChild({1, 0, 0}, 1.f, 0.f);
  const std::string text = deep->GetStringExpression();
  EXPECT_EQ(text, "(0.000, 0.000, 0.000);(0.000, 1.000, 0.000);(0.000, 2.000, 0.000);(1.000, 0.000, 0.000)");
  auto flat = SkinnedMetaballCell::ConstructFromString(text, 1.f);
  // Four entries give one root and three children; the former grandchild (0, 2, 0) now hangs
  // directly from the root.
  EXPECT_EQ(flat->children.size(), 3u);
  EXPECT_EQ(flat->GetStringExpression(), text);

  try {
    SkinnedMetaballCell::ConstructFromString("", 1.f);
    FAIL() << "an empty tree text must fail";
  } catch (const engine::Error& e) {
    EXPECT_STREQ(e.what(), "invalid input data :");
  }
  EXPECT_THROW(SkinnedMetaballCell::ConstructFromString("(0, 0, 0);(1, 2", 1.f), engine::Error);
}

TEST(SkinnedMetaballCell, PreOrderVisitAndSubtreeCount) {
  auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 1.f);
  auto a = root->AddChild({0, 1, 0}, 1.f, 0.f);
  auto a1 = a->AddChild({0, 2, 0}, 1.f, 0.f);
  auto b = root->AddChild({1, 0, 0}, 1.f, 0.f);
  std::vector<const MetaballCell*> seen;
  root->DoForeachCell([&](MetaballCell& c) { seen.push_back(&c); });
  // Pre-order means that a's whole subtree comes before its sibling b. Comparing addresses shows
  // that the tree's own nodes are visited, not copies.
  EXPECT_EQ(seen, (std::vector<const MetaballCell*>{root.get(), a.get(), a1.get(), b.get()}));
  EXPECT_EQ(root->CellCount(), 4);
  // A node counts itself: a and a1 make 2.
  EXPECT_EQ(a->CellCount(), 2);
  EXPECT_EQ(a1->distanceFromRoot, 2);
  EXPECT_EQ(&a1->Root(), root.get());
  EXPECT_EQ(a->BaseRadius(), 1.f);
}

TEST(SkinnedMetaballCell, AddChildRefusesAgainstTheWholeTree) {
  auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 1.f);
  auto a = root->AddChild({0, 2, 0}, 1.f, 0.f);
  // Too close to the root (a grandchild is tested against every node, not just its parent).
  EXPECT_EQ(a->AddChild({0, 0.5f, 0}, 1.f, 1.f), nullptr);
  EXPECT_TRUE(a->children.empty());
  EXPECT_TRUE(a->AddChild({0, 3, 0}, 1.f, 1.f));  // exactly 1 from a: accepted
  EXPECT_EQ(root->CellCount(), 3);
}

TEST(SkinnedMetaballCell, RotationFollowsTheSegmentFromTheParent) {
  auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 1.f);
  ExpectNear(root->modelRotation * engine::kForward, {0, 1, 0});
  // This is a turn of -90 degrees about X, with x = sin(-45°) and w = cos(-45°), which takes the
  // forward axis to +Y.
  EXPECT_NEAR(root->modelRotation.x, -0.7071068f, 1e-6f);
  EXPECT_NEAR(root->modelRotation.w, 0.7071068f, 1e-6f);
  EXPECT_NEAR(root->modelRotation.y, 0.f, 1e-7f);
  EXPECT_NEAR(root->modelRotation.z, 0.f, 1e-7f);

  auto above = root->AddChild({0, 2, 0}, 1.f, 0.f);
  // A quaternion and its negative describe the same rotation, so the absolute dot product is
  // compared with 1. The child lies straight along +Y, where the root already points.
  EXPECT_NEAR(std::abs(glm::dot(above->modelRotation, root->modelRotation)), 1.f, 1e-6f);

  auto side = above->AddChild({3, 2, 0}, 1.f, 0.f);
  ExpectNear(side->modelRotation * engine::kForward, {1, 0, 0});
  // Straight back down from `side` is the opposite direction: still a proper rotation.
  auto back = side->AddChild({-5, 2, 0}, 1.f, 0.f);
  ExpectNear(back->modelRotation * engine::kForward, {-1, 0, 0});
  // Opposite directions have a zero cross product and so give no turning axis; unit length shows
  // that this case still yields a usable quaternion.
  EXPECT_NEAR(glm::length(back->modelRotation), 1.f, 1e-5f);
  // A child on top of its parent has no direction: it keeps the parent's rotation.
  auto same = side->AddChild({3, 2, 0}, 1.f, 0.f);
  EXPECT_NEAR(std::abs(glm::dot(same->modelRotation, side->modelRotation)), 1.f, 1e-6f);
}

TEST(SkinnedMetaballCell, BranchAndLinkDistances) {
  // root -> a -> b -> {c, d}; c -> e
  auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0)", 1.f);
  auto a = root->AddChild({0, 1, 0}, 1.f, 0.f);
  auto b = a->AddChild({0, 2, 0}, 1.f, 0.f);
  auto c = b->AddChild({0, 3, 0}, 1.f, 0.f);
  auto d = b->AddChild({1, 3, 0}, 1.f, 0.f);
  auto e = c->AddChild({0, 4, 0}, 1.f, 0.f);
  EXPECT_TRUE(b->IsBranch());
  EXPECT_FALSE(a->IsBranch());
  // The root ends the upward walk, so it is at distance 0 although it has a single child, and a is
  // at 1.
  EXPECT_EQ(root->DistanceFromLastBranch(), 0);
  EXPECT_EQ(a->DistanceFromLastBranch(), 1);
  EXPECT_EQ(e->DistanceFromLastBranch(), 2);
  EXPECT_EQ(b->DistanceFromLastLink(), 0);
  // Without links the branch b is where the walk from e stops, two steps up through c; the link
  // added to c below shortens it to one.
  EXPECT_EQ(e->DistanceFromLastLink(), 2);
  c->links.push_back(d);
  EXPECT_EQ(e->DistanceFromLastLink(), 1);
  EXPECT_EQ(a->DistanceToNextBranch(), 1);
  // Nothing below e branches, and INT_MAX stands for no such node.
  EXPECT_EQ(e->DistanceToNextBranch(), INT_MAX);
  EXPECT_EQ(c->DistanceFromBranch(), 1);
  // With no branch below e, the distance is the one up to b, by way of c.
  EXPECT_EQ(e->DistanceFromBranch(), 2);
  EXPECT_EQ(b->DistanceFromBranch(), 0);
}

TEST(SkinnedMetaballCell, ChildOutlivingItsParentBecomesARoot) {
  std::shared_ptr<SkinnedMetaballCell> kept;
  {
    auto root = SkinnedMetaballCell::ConstructFromString("(0, 0, 0);(0, 1, 0)", 1.f);
    // This reference keeps the child alive when the root is freed at the end of the block; its
    // parent must then read as null, not as a dangling pointer.
    kept = root->children.front();
  }
  EXPECT_TRUE(kept->IsRoot());
  EXPECT_EQ(&kept->Root(), kept.get());
}

TEST(SkinnedMetaballCell, AChainOfAHundredThousandNodesIsWalkedAndFreedWithoutRecursion) {
  // Deep enough that a walk or destructor using one stack frame per level could exhaust the stack.
  constexpr int kDepth = 100000;
  std::shared_ptr<SkinnedMetaballCell> tip;
  {
    auto root = std::make_shared<SkinnedMetaballCell>();
    SkinnedMetaballCell* node = root.get();
    for (int i = 1; i < kDepth; ++i) {
      auto child = std::make_shared<SkinnedMetaballCell>();
      child->modelPosition = Vec3(0, static_cast<float>(i % 10), 0);
      // Nodes are linked by hand here, so parent and distanceFromRoot have to be set to match the
      // children list.
      child->parent = node;
      child->distanceFromRoot = i;
      node->children.push_back(child);
      node = child.get();
      if (i == kDepth / 2) tip = child;  // outlives the tree
    }
    EXPECT_EQ(root->CellCount(), kDepth);
    int visited = 0;
    root->DoForeachCell([&visited](MetaballCell&) { ++visited; });
    EXPECT_EQ(visited, kDepth);
    const std::string text = root->GetStringExpression();
    // rfind with position 0 tests for a prefix without searching the long text.
    EXPECT_EQ(text.rfind("(0.000, 0.000, 0.000);(0.000, 1.000, 0.000);", 0), 0u);
    EXPECT_EQ(root->children.front()->DistanceToNextBranch(), INT_MAX);
    // No node in the chain branches, so the walk goes all the way to the root: 99,999 steps.
    EXPECT_EQ(node->DistanceFromLastBranch(), kDepth - 1);
  }
  // The kept middle node became a root and still holds its half of the chain.
  EXPECT_TRUE(tip->IsRoot());
  // The kept node has index 50,000, so it and those after it, up to 99,999, make 50,000.
  EXPECT_EQ(tip->CellCount(), kDepth / 2);
}
