#pragma once
// Animator: named trigger, bool, integer and float parameters of an animated object.
// The state machine that reads them (states, transitions, tweens, events) is defined per template.
#include <map>
#include <string>

#include "engine/core/component.h"

namespace engine {

class Animator : public Component {
 public:
  void SetTrigger(const std::string& name) { triggers_[name] = true; }
  void ResetTrigger(const std::string& name) { triggers_[name] = false; }
  bool IsTriggerSet(const std::string& name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
  }
  // Reads and clears a trigger (a transition that fires consumes it).
  bool ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
  }

  void SetBool(const std::string& name, bool v) { bools_[name] = v; }
  bool GetBool(const std::string& name) const { return Read(bools_, name, false); }
  void SetInteger(const std::string& name, int v) { ints_[name] = v; }
  int GetInteger(const std::string& name) const { return Read(ints_, name, 0); }
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const { return Read(floats_, name, 0.f); }

 private:
  template <class M, class V>
  static V Read(const M& m, const std::string& name, V fallback) {
    auto it = m.find(name);
    return it == m.end() ? fallback : it->second;
  }
  std::map<std::string, bool> triggers_;
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
};

}  // namespace engine
