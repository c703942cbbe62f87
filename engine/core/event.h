#pragma once
// Event callback: an ordered list of handlers that the scene connects; firing calls them at once.
// A handler can be removed by the id Add gave, and a handler added for a target (a component or
// scene object) is skipped, and dropped, once that target has been destroyed.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

// Names one handler of one event; 0 names none.
using HandlerId = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  HandlerId Add(Handler h) { return Push(std::move(h), nullptr); }

  // Calls `f(target, args...)` while `target` lives; after its destruction the handler is
  // dropped instead of called.
  template <class T, class F>
  HandlerId AddFor(T* target, F f) {
    const Ref<T> ref(target);
    return Push([ref, f = std::move(f)](Args... args) { f(*ref.Get(), args...); }, ref.TokenOf());
  }

  // Removes the handler; false when the id names none of this event's handlers (already
  // removed, say). A handler removed while the event fires is not called after that.
  bool Remove(HandlerId id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

  void Clear() { entries_.clear(); }
  bool Empty() const { return Count() == 0; }
  // Handlers that would be called now (those of destroyed targets not counted).
  size_t Count() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.Live(); }));
  }

  // Calls every handler in order. Handlers added while firing wait for the next call; handlers
  // removed while firing, or whose target is destroyed meanwhile, are not called.
  void Invoke(Args... args) const {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& e : snapshot) {
      if (!Holds(e.id) || !e.Live()) continue;
      e.handler(args...);
    }
  }

 private:
  struct Entry {
    HandlerId id = 0;
    Handler handler;
    std::shared_ptr<LifeToken> target;  // null: no target to outlive
    bool Live() const { return !target || target->alive; }
  };

  HandlerId Push(Handler h, std::shared_ptr<LifeToken> target) {
    std::erase_if(entries_, [](const Entry& e) { return !e.Live(); });  // handlers of destroyed targets
    entries_.push_back({++lastId_, std::move(h), std::move(target)});
    return lastId_;
  }
  bool Holds(HandlerId id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  }

  std::vector<Entry> entries_;
  HandlerId lastId_ = 0;
};

}  // namespace engine
