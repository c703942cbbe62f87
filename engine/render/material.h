#pragma once
// A material: a shader name and named float and colour properties. Renderers hold
// their own instances (copies), so changing one renderer's material changes no other.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "engine/geometry/mesh.h"

namespace engine {

class Material {
 public:
  Material() = default;
  explicit Material(std::string shaderName) : shader(std::move(shaderName)) {}

  std::string shader = "lit";  // "lit", "jelly", "road" (fog band), "unlit"
  // The main colour. A "_Color" colour property, once set, takes its place.
  Color color{1.f, 1.f, 1.f, 1.f};
  Color MainColor() const {
    static const std::string kName = "_Color";
    auto it = colors_.find(kName);
    return it == colors_.end() ? color : it->second;
  }

  void SetFloat(const std::string& name, float v) {
    floats_[name] = v;
    Changed();
  }
  float GetFloat(const std::string& name, float fallback = 0.f) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
  }
  bool HasFloat(const std::string& name) const { return floats_.count(name) > 0; }
  void SetColor(const std::string& name, const Color& c) {
    colors_[name] = c;
    Changed();
  }
  Color GetColor(const std::string& name, const Color& fallback = {}) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
  }
  bool HasColor(const std::string& name) const { return colors_.count(name) > 0; }
  const std::map<std::string, float>& Floats() const { return floats_; }
  const std::map<std::string, Color>& Colors() const { return colors_; }
  // Names the properties as they are now: every change gives a number no other state of any
  // material has had, and a copy keeps it, so two materials with the same version hold the
  // same properties (0: none set). `shader` and `color`, set directly, are not covered.
  uint64_t PropertiesVersion() const { return version_; }

 private:
  void Changed() {
    static std::atomic<uint64_t> lastVersion{0};
    version_ = ++lastVersion;
  }
  uint64_t version_ = 0;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
};

}  // namespace engine
