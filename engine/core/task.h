#pragma once
// Frame tasks: coroutines that the scene resumes once per frame or after a wait
// in scaled seconds. A FrameTask is returned by a component operation and
// started with Component::StartTask, which runs it at once up to its first wait.
//
//   FrameTask Blink() {
//     while (true) { Toggle(); co_await Seconds(0.5f); }
//   }
#include <exception>
#include <utility>

#include "engine/core/coro.h"

namespace engine {

enum class WaitKind { None, NextFrame, Seconds };

class FrameTask {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    float waitSeconds = 0.f;
    std::exception_ptr error;

    FrameTask get_return_object() { return FrameTask(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  FrameTask() = default;
  explicit FrameTask(Handle h) : handle_(h) {}
  FrameTask(FrameTask&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  FrameTask& operator=(FrameTask&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  FrameTask(const FrameTask&) = delete;
  FrameTask& operator=(const FrameTask&) = delete;
  ~FrameTask() { Destroy(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// co_await NextFrame(): resume at the next frame's task step.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};

// co_await Seconds(s): resume once s seconds of scaled time have passed (at the earliest next frame).
struct Seconds {
  float seconds;
  explicit Seconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(FrameTask::Handle h) const noexcept {
    h.promise().wait = WaitKind::Seconds;
    h.promise().waitSeconds = seconds;
  }
  void await_resume() const noexcept {}
};

}  // namespace engine
