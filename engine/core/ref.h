#pragma once
// Weak references to scene objects and components: a Ref turns false once its
// target has been destroyed, so components can keep lists of what they created
// without dangling pointers.
#include <memory>

namespace engine {

// Shared by a scene object or component with every Ref to it; reset on destruction.
struct LifeToken {
  bool alive = true;
};

class Lifetime {
 public:
  Lifetime() : token_(std::make_shared<LifeToken>()) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  ~Lifetime() { token_->alive = false; }

  bool Alive() const { return token_->alive; }
  void MarkDead() { token_->alive = false; }
  std::shared_ptr<LifeToken> Token() const { return token_; }

 private:
  std::shared_ptr<LifeToken> token_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.Get()), token_(other.TokenOf()) {}

  void Reset(T* target = nullptr) {
    ptr_ = target;
    token_ = target ? target->LifeOf().Token() : nullptr;
  }
  // The target, or nullptr once it has been destroyed.
  T* Get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return ptr_ == o.ptr_; }
  bool operator==(const T* p) const { return ptr_ == p; }
  const std::shared_ptr<LifeToken>& TokenOf() const { return token_; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace engine
