#pragma once
// Small scene helpers shared by the brushes and the demonstration controllers: hierarchy
// searches, clearing an object's children, enum names from text, and wireframes.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/geometry/mesh.h"

// Names of an enumeration's members, for Utils::StringToEnumType. Specialise it per enum:
//   template <> struct EnumNames<Color> {
//     static constexpr const char* typeName = "Color";
//     static std::vector<std::pair<std::string, Color>> Members() { return {{"red", Color::red}}; }
//   };
template <class T>
struct EnumNames;

// The parser's own failure when a name names no member.
class EnumParseError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class Utils {
 public:
  // Detaches every child of `parent`, then destroys each of them.
  static void DestroyChildren(engine::Transform& parent) {
    std::vector<engine::GameObject*> children;
    for (engine::Transform* child : parent.Children()) children.push_back(&child->gameObject());
    for (engine::GameObject* child : children) child->transform().SetParent(nullptr, true);
    for (engine::GameObject* child : children) child->scene().Destroy(child);
  }

  // T on `t`, else on its parent, and so on up to the root; nullptr when none carries one.
  template <class T>
  static T* FindComponentInParents(const engine::Transform* t) {
    for (; t; t = t->Parent())
      if (T* found = t->gameObject().template GetComponent<T>()) return found;
    return nullptr;
  }

  // T of `t` (when it has one), then the same for each child in order: depth first, parents first.
  template <class T>
  static std::vector<T*> GetComponentsRecursive(const engine::Transform& t) {
    std::vector<T*> out;
    Collect(t, out);
    return out;
  }

  // `defaultValue` for an empty text; else the member named exactly `value`. Any other text throws
  // std::invalid_argument whose message is the parser's message, a line break, and
  // "failed to parse string [value] -> enum type [TypeName]".
  template <class T>
  static T StringToEnumType(const std::string& value, T defaultValue) {
    if (value.empty()) return defaultValue;
    try {
      return ParseEnum<T>(value);
    } catch (const EnumParseError& e) {
      throw std::invalid_argument(std::string(e.what()) + "\n" + "failed to parse string [" + value +
                                  "] -> enum type [" + EnumNames<T>::typeName + "]");
    }
  }

  // The member of T named exactly `value`; EnumParseError otherwise.
  template <class T>
  static T ParseEnum(const std::string& value) {
    for (const auto& [name, member] : EnumNames<T>::Members())
      if (name == value) return member;
    throw EnumParseError("Requested value '" + value + "' was not found in " + EnumNames<T>::typeName + ".");
  }

  // A triangle mesh becomes a line mesh over the same vertices: each triangle (a, b, c) gives the
  // lines (a, b), (b, c), (c, a), so the index list doubles. Line and point meshes stay as they are.
  static void ConvertMeshIntoWireFrame(engine::Mesh& mesh) {
    if (mesh.topology != engine::MeshTopology::Triangles) return;
    std::vector<uint32_t> lines;
    lines.reserve(mesh.triangles.size() * 2);
    for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
      const uint32_t a = mesh.triangles[i], b = mesh.triangles[i + 1], c = mesh.triangles[i + 2];
      lines.insert(lines.end(), {a, b, b, c, c, a});
    }
    mesh.triangles = std::move(lines);
    mesh.topology = engine::MeshTopology::Lines;
    mesh.MarkChanged();
  }

 private:
  template <class T>
  static void Collect(const engine::Transform& t, std::vector<T*>& out) {
    if (T* own = t.gameObject().template GetComponent<T>()) out.push_back(own);
    for (const engine::Transform* child : t.Children()) Collect(*child, out);
  }
};
