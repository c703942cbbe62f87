/*
 * Builds and edits sets of metaball cells in two containers, a flat list and a tree, and converts
 * both to and from one positions text. Reading splits the text at semicolons, parses each entry
 * with one vector parser shared by both containers, and adds the results with a spacing of 0, so
 * distance filters nothing out. In the tree a child's rotation is derived from its parent's, so a
 * parent has to be placed and rotated before children are added. The text carries positions alone:
 * radius, colour, tags and the depth of a tree do not survive a round trip.
 */
#include "metaball/core/metaball_cell.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/error.h"

using engine::Quat;
using engine::Vec3;

namespace jelly::metaball_text {

std::string FormatComponent(float v) {
  if (!std::isfinite(v))
    throw engine::Error("a cell position that is not a finite number has no text form (" + fmt::format("{}", v) + ")");
  std::string s = fmt::format("{:.3f}", v);
  // -0.0004 is formatted as "-0.000" and becomes "0.000" here, while -0.001 does not match and
  // keeps its sign.
  if (s == "-0.000") s.erase(0, 1);
  return s;
}

std::string FormatPosition(const Vec3& p) {
  std::string out = "(";
  out += FormatComponent(p.x);
  out += ", ";
  out += FormatComponent(p.y);
  out += ", ";
  out += FormatComponent(p.z);
  out += ')';
  return out;
}

}  // namespace jelly::metaball_text

namespace {

// Splits at every ";"; an empty text has no entries.
std::vector<std::string_view> SplitEntries(std::string_view text) {
  // The returned views point into the caller's text and must not outlive it. "a;;b" gives three
  // entries with an empty one in the middle, and a trailing ";" adds an empty last one;
  // ParseVector3 refuses such entries for lack of a parenthesis.
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    const size_t semi = text.find(';', start);
    if (semi == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, semi - start));
    start = semi + 1;
  }
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// At most this many characters of an entry or field are quoted in an error message, so that a
// huge entry does not make a huge message.
constexpr size_t kQuoted = 48;

// A text of 60 characters is shown as its first 48 followed by "... (60 characters)".
std::string Excerpt(std::string_view text) {
  if (text.size() <= kQuoted) return std::string(text);
  return std::string(text.substr(0, kQuoted)) + "... (" + std::to_string(text.size()) + " characters)";
}

[[noreturn]] void FailEntry(std::string_view entry, const std::string& why) {
  throw engine::Error("invalid vector data :" + Excerpt(entry) + " (" + why + ")");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares whole words after removing one sign and lowering ASCII letters, so "-Infinity" matches
// while "nanx" does not and is reported as malformed instead.
bool NamesNonFinite(std::string_view f) {
  if (!f.empty() && (f.front() == '+' || f.front() == '-')) f.remove_prefix(1);
  std::string lower;
  for (const char c : f) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return lower == "nan" || lower == "inf" || lower == "infinity";
}

// A decimal number: an optional sign, digits with an optional ".", at least one digit, and an
// optional exponent. Converted with the classic locale, so "." is the separator whatever the
// process locale is. A value too small for a float reads as 0; one too large is refused.
float ParseComponent(std::string_view entry, std::string_view field) {
  const std::string_view f = Trim(field);
  if (f.empty()) FailEntry(entry, "empty component");
  if (NamesNonFinite(f)) FailEntry(entry, "component is not a finite number \"" + Excerpt(f) + "\"");
  // The scan checks the grammar by hand and records the decimal magnitude on the way. The stream
  // further down therefore sees well-formed text, and its failure can be read as a range problem.
  size_t i = 0;
  const bool negative = f[i] == '-';
  if (f[i] == '+' || f[i] == '-') ++i;
  int intDigits = 0, fracDigits = 0;
  int firstSignificant = 0;  // power of ten of the leading non-zero digit, when there is one
  bool nonZero = false;
  for (; i < f.size() && IsDigit(f[i]); ++i) {
    ++intDigits;
    if (nonZero) {
      // Each integer digit after the leading one raises the power: "250" starts at 0 on the 2 and
      // ends at 2, as in 2.5 x 10^2.
      ++firstSignificant;
    } else if (f[i] != '0') {
      nonZero = true;
      firstSignificant = 0;
    }
  }
  if (i < f.size() && f[i] == '.') {
    ++i;
    for (; i < f.size() && IsDigit(f[i]); ++i) {
      ++fracDigits;
      if (!nonZero && f[i] != '0') {
        nonZero = true;
        // In "0.05" the first non-zero digit is the second after the point, which gives -2.
        firstSignificant = -fracDigits;
      }
    }
  }
  long exponent = 0;
  bool malformed = intDigits + fracDigits == 0;
  if (!malformed && i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) expNegative = f[i++] == '-';
    const size_t expStart = i;
    // Further digits are consumed but no longer added once the exponent reaches 100000, so it
    // stays at or below 999999 and cannot overflow however long the text is.
    for (; i < f.size() && IsDigit(f[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (f[i] - '0');
    if (i == expStart) malformed = true;
    if (expNegative) exponent = -exponent;
  }
  // Anything left after the number is refused too, such as the "f" in "1.5f" or the second number
  // in "1 2".
  if (malformed || i != f.size()) FailEntry(entry, "malformed component \"" + Excerpt(f) + "\"");
  // Zero leaves early because it has no leading digit to measure; otherwise "0e999" would be taken
  // for a value that is too large.
  if (!nonZero) return negative ? -0.f : 0.f;

  double value = 0.0;
  const long magnitude = firstSignificant + exponent;  // the value lies in [10^magnitude, 10^(magnitude+1))
  // A double spans roughly 1e-324 to 1e308, so beyond 400 either way the outcome is known without
  // converting: "1e-500" becomes 0 and "1e500" goes on to be refused.
  if (magnitude < -400) {
    value = 0.0;
  } else if (magnitude > 400) {
    value = HUGE_VAL;
  } else {
    std::istringstream in{std::string(f)};
    in.imbue(std::locale::classic());
    in >> value;
    if (in.fail()) value = magnitude < 0 ? 0.0 : HUGE_VAL;  // out of a double's range
  }
  // The negated comparison also catches NaN. "1e39" fits a double but exceeds the float maximum of
  // about 3.4e38, so it is refused before the narrowing cast.
  if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
    FailEntry(entry, "component is not a finite number \"" + Excerpt(f) + "\"");
  const auto result = static_cast<float>(value);
  // "-1e-500" was replaced by a plain 0.0 above, so the sign is put back here.
  return negative && result == 0.f ? -0.f : result;
}

// Shortest-arc rotation turning direction `from` onto direction `to`; identity when either is zero.
Quat FromToRotation(const Vec3& from, const Vec3& to) {
  const Vec3 a = engine::Normalized(from);
  const Vec3 b = engine::Normalized(to);
  if (a == Vec3{0.f} || b == Vec3{0.f}) return engine::kIdentity;
  const float d = glm::dot(a, b);
  if (d >= 1.f - 1e-6f) return engine::kIdentity;
  // Has to be handled before the general case: as d approaches -1, s approaches 0 and the
  // divisions by s break down.
  if (d <= -1.f + 1e-6f) {
    // Opposite directions: half a turn about any axis perpendicular to `a`.
    Vec3 axis = glm::cross(engine::kRight, a);
    // The cross product vanishes when `a` itself lies along the right axis, so the up axis takes
    // over.
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(engine::kUp, a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const Vec3 axis = glm::cross(a, b);
  // With d the cosine of the angle, s is twice the cosine of half the angle. For a right angle d =
  // 0 and s = 1.414, so the scalar part is 0.707 and the axis part has length 0.707.
  const float s = std::sqrt((1.f + d) * 2.f);
  return glm::normalize(Quat(s * 0.5f, axis.x / s, axis.y / s, axis.z / s));
}

float DistanceSquared(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return glm::dot(d, d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MetaballCellCluster

void MetaballCellCluster::DoForeachCell(const ForeachCellDeleg& callback) {
  for (const auto& cell : _cells) callback(*cell);
}

std::shared_ptr<MetaballCell> MetaballCellCluster::GetCell(int index) const {
  // Tested before the cast to size_t, which would turn a negative index into a huge one.
  if (index < 0 || index >= CellCount())
    throw std::out_of_range(fmt::format("cell index {} out of range (cell count {})", index, CellCount()));
  return _cells[static_cast<size_t>(index)];
}

int MetaballCellCluster::FindCell(const MetaballCell* cell) const {
  for (size_t i = 0; i < _cells.size(); ++i)
    if (_cells[i].get() == cell) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<MetaballCell> MetaballCellCluster::AddCell(const Vec3& position, float minDistanceCoef,
                                                           std::optional<float> radius,
                                                           std::optional<engine::Color> baseColor,
                                                           std::optional<std::string> tag) {
  auto cell = std::make_shared<MetaballCell>();
  cell->baseColor = baseColor ? Vec3{baseColor->r, baseColor->g, baseColor->b} : _baseColor;
  cell->radius = radius ? *radius : _baseRadius;
  cell->modelPosition = position;
  cell->tag = std::move(tag);

  // The spacing scales with the new cell's radius, not with those of the cells already present. A
  // coefficient of 0.5 and a radius of 2 demand a distance of 1, and a cell exactly 1 away does
  // not block it.
  const float minDistance = minDistanceCoef * cell->radius;
  const float minDistanceSq = minDistance * minDistance;
  // No distance is below a minimum of 0 (or NaN), so the walk is skipped: filling a cluster
  // without spacing stays linear.
  if (minDistanceSq > 0.f)
    for (const auto& other : _cells)
      if (DistanceSquared(other->modelPosition, position) < minDistanceSq) return nullptr;
  _cells.push_back(cell);
  return cell;
}

// Later cells move down by one, so indices obtained earlier from FindCell may be stale. The cell
// is destroyed here if the list held its last reference, leaving the caller's raw pointer
// dangling.
void MetaballCellCluster::RemoveCell(const MetaballCell* cell) {
  const auto it = std::find_if(_cells.begin(), _cells.end(), [cell](const auto& c) { return c.get() == cell; });
  if (it != _cells.end()) _cells.erase(it);
}

std::string MetaballCellCluster::GetPositionsString() const {
  std::string out;
  for (size_t i = 0; i < _cells.size(); ++i) {
    if (i > 0) out += ';';
    out += metaball_text::FormatPosition(_cells[i]->modelPosition);
  }
  return out;
}

// The old cells are dropped before the text is looked at, so they are lost even when the read
// throws. New cells take the base radius and base colour in force at the time of the call.
void MetaballCellCluster::ReadPositionsString(std::string_view positions) {
  ClearCells();
  const auto entries = SplitEntries(positions);
  if (entries.empty()) throw engine::Error("invalid input positions data :" + std::string(positions));
  for (const std::string_view entry : entries) AddCell(ParseVector3(entry), 0.f);
}

Vec3 MetaballCellCluster::ParseVector3(std::string_view data) {
  // The opening parenthesis is optional and text outside the pair is ignored: "1, 2, 3)" and "p(1,
  // 2, 3)x" both read as (1, 2, 3).
  const size_t open = data.find('(');
  const size_t close = data.find(')');
  if (close == std::string_view::npos) FailEntry(data, "no closing parenthesis");
  if (open != std::string_view::npos && close < open) FailEntry(data, "\")\" before \"(\"");
  const size_t begin = open == std::string_view::npos ? 0 : open + 1;
  const std::string_view body = data.substr(begin, close - begin);

  Vec3 v{0.f};
  size_t start = 0;
  // "(1, 2)" runs out of commas at the second field and leaves z at 0. In "(1, 2, 3, x)" the
  // fourth field is never parsed, so it may be anything. "()" fails, because the first field must
  // hold a number.
  for (int axis = 0; axis < 3; ++axis) {
    const size_t comma = body.find(',', start);
    const std::string_view field =
        body.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    v[axis] = ParseComponent(data, field);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return v;
}

// ---------------------------------------------------------------------------------------------
// SkinnedMetaballCell

// Trees can be deep (a chain of 100,000 nodes built through the public fields), so every walk
// below keeps its own stack instead of recursing, and the destructor takes the children of each
// node that dies with it before that node goes, so no destructor runs inside another.
SkinnedMetaballCell::~SkinnedMetaballCell() {
  std::vector<std::shared_ptr<SkinnedMetaballCell>> pending;
  const auto detach = [&pending](SkinnedMetaballCell& node) {
    for (auto& child : node.children) {
      // A child that has since been given another parent keeps that pointer.
      if (child && child->parent == &node) child->parent = nullptr;
      pending.push_back(std::move(child));
    }
    node.children.clear();
  };
  detach(*this);
  while (!pending.empty()) {
    std::shared_ptr<SkinnedMetaballCell> node = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means `pending` held the last reference. A node still held elsewhere keeps its
    // children and lives on as a root.
    if (node && node.use_count() == 1) detach(*node);  // dies here: its children first
  }
}

void SkinnedMetaballCell::DoForeachSkinnedCell(const ForeachSkinnedCellDeleg& callback) {
  std::vector<SkinnedMetaballCell*> stack{this};
  while (!stack.empty()) {
    SkinnedMetaballCell* node = stack.back();
    stack.pop_back();
    // The callback runs before the node's children are read, so children it adds to this node are
    // visited as well. Nodes waiting on the stack are raw pointers and must not be destroyed by
    // the callback.
    callback(*node);
    // Pushed in reverse so that the first child is popped first and its whole subtree finishes
    // before the second child starts.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      if (*it) stack.push_back(it->get());
  }
}

void SkinnedMetaballCell::DoForeachCell(const ForeachCellDeleg& callback) {
  DoForeachSkinnedCell([&callback](SkinnedMetaballCell& c) { callback(c); });
}

// Null children are skipped just as in DoForeachSkinnedCell, which keeps the count equal to the
// number of visits.
int SkinnedMetaballCell::CellCount() const {
  int n = 0;
  std::vector<const SkinnedMetaballCell*> stack{this};
  while (!stack.empty()) {
    const SkinnedMetaballCell* node = stack.back();
    stack.pop_back();
    ++n;
    for (const auto& child : node->children)
      if (child) stack.push_back(child.get());
  }
  return n;
}

SkinnedMetaballCell& SkinnedMetaballCell::Root() {
  SkinnedMetaballCell* node = this;
  while (node->parent) node = node->parent;
  return *node;
}

int SkinnedMetaballCell::DistanceFromLastBranch() const {
  int steps = 0;
  // Cannot run past the top, because a root counts as a branch.
  for (const SkinnedMetaballCell* node = this; !node->IsBranch(); node = node->parent) ++steps;
  return steps;
}

int SkinnedMetaballCell::DistanceFromLastLink() const {
  int steps = 0;
  for (const SkinnedMetaballCell* node = this; !(node->IsRoot() || node->children.size() > 1 || !node->links.empty());
       node = node->parent)
    ++steps;
  return steps;
}

int SkinnedMetaballCell::DistanceToNextBranch() const {
  if (IsBranch()) return 0;
  // Breadth first, one level at a time: the first branch node met is the nearest.
  std::vector<const SkinnedMetaballCell*> level{this}, next;
  for (int depth = 1; !level.empty(); ++depth) {
    next.clear();
    for (const SkinnedMetaballCell* node : level)
      for (const auto& child : node->children) {
        if (!child) continue;
        if (child->IsBranch()) return depth;
        next.push_back(child.get());
      }
    level.swap(next);
  }
  // Reached when a single chain leads down to a leaf, since a leaf is not a branch.
  return INT_MAX;
}

int SkinnedMetaballCell::DistanceFromBranch() const {
  if (IsBranch()) return 0;
  // The upward distance always exists, so INT_MAX from the downward search never becomes the
  // result.
  return std::min(DistanceToNextBranch(), DistanceFromLastBranch());
}

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::AddChild(const Vec3& position, float in_radius,
                                                                   float minDistanceCoef) {
  auto child = std::make_shared<SkinnedMetaballCell>();
  child->baseColor = baseColor;
  child->radius = in_radius;
  child->distanceFromRoot = distanceFromRoot + 1;
  child->modelPosition = position;
  child->parent = this;
  // The child joins the tree before the spacing test, so the walk from the root meets it and has
  // to skip it; a refusal must undo both the list entry and the parent pointer.
  children.push_back(child);

  const float minDistance = minDistanceCoef * in_radius;
  const float minDistanceSq = minDistance * minDistance;
  bool refused = false;
  if (minDistanceSq > 0.f)  // as in AddCell: nothing to compare against a minimum of 0
    Root().DoForeachSkinnedCell([&](SkinnedMetaballCell& node) {
      if (&node == child.get()) return;
      if (DistanceSquared(node.modelPosition, position) < minDistanceSq) refused = true;
    });
  if (refused) {
    children.pop_back();
    child->parent = nullptr;
    return nullptr;
  }
  // Comes last because it reads the parent pointer and both positions.
  child->CalcRotation();
  return child;
}

// A node lying exactly on its parent has a zero segment and simply inherits the parent's rotation.
// Children are not updated when a parent turns later, so after moving a node recompute from it
// downwards, parents first. Normalizing keeps rounding errors from building up along deep chains.
void SkinnedMetaballCell::CalcRotation() {
  if (IsRoot()) {
    modelRotation = FromToRotation(engine::kForward, engine::kUp);
    return;
  }
  const Vec3 parentForward = parent->modelRotation * engine::kForward;
  const Vec3 segment = modelPosition - parent->modelPosition;
  modelRotation = glm::normalize(FromToRotation(parentForward, segment) * parent->modelRotation);
}

std::string SkinnedMetaballCell::GetStringExpression() const {
  std::string out;
  std::vector<const SkinnedMetaballCell*> stack{this};
  while (!stack.empty()) {
    const SkinnedMetaballCell* node = stack.back();
    stack.pop_back();
    if (!out.empty()) out += ';';
    out += metaball_text::FormatPosition(node->modelPosition);
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      if (*it) stack.push_back(it->get());
  }
  return out;
}

std::shared_ptr<SkinnedMetaballCell> SkinnedMetaballCell::ConstructFromString(std::string_view data, float radius) {
  const auto entries = SplitEntries(data);
  if (entries.empty()) throw engine::Error("invalid input data :" + std::string(data));
  auto root = std::make_shared<SkinnedMetaballCell>();
  root->modelPosition = MetaballCellCluster::ParseVector3(entries.front());
  root->radius = radius;
  root->baseColor = Vec3{0.f};
  // The root's colour and rotation must be set before the loop, since AddChild copies the one and
  // turns from the other.
  root->CalcRotation();
  for (size_t i = 1; i < entries.size(); ++i)
    root->AddChild(MetaballCellCluster::ParseVector3(entries[i]), radius, 0.f);
  return root;
}
