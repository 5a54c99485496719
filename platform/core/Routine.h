#pragma once
// Waiting routines: coroutines that the engine resumes once per frame when their wait is over.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace fl {

using RoutineId = std::uint64_t;

// What a routine is waiting for.
struct RoutineWait {
  enum class Kind { NextFrame, Frames, GameSeconds, RealSeconds, Until };
  Kind kind = Kind::NextFrame;
  double amount = 0.0;  // frames left or seconds left
  std::function<bool()> until;
};

// A routine is written as a coroutine returning Routine and awaiting the waits below:
//   Routine Blink() { co_await WaitSeconds(0.5f); ...; co_await NextFrame(); }
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  // Runs the routine up to its next wait.
  void Resume() {
    if (handle_ && !handle_.done()) handle_.resume();
  }
  RoutineWait& Wait() { return handle_.promise().wait; }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// The awaitable behind every wait.
struct RoutineAwait {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};

// Resume in the next frame.
inline RoutineAwait NextFrame() { return {RoutineWait{RoutineWait::Kind::NextFrame, 0.0, {}}}; }
// Resume after this many frames.
inline RoutineAwait WaitFrames(int frames) {
  return {RoutineWait{RoutineWait::Kind::Frames, static_cast<double>(frames), {}}};
}
// Resume once this much game time (scaled frame time) has passed.
inline RoutineAwait WaitSeconds(float seconds) {
  return {RoutineWait{RoutineWait::Kind::GameSeconds, seconds, {}}};
}
// Resume once this much real time has passed, whatever the time scale.
inline RoutineAwait WaitRealSeconds(float seconds) {
  return {RoutineWait{RoutineWait::Kind::RealSeconds, seconds, {}}};
}
// Resume in the first frame in which the condition holds (checked once per frame).
inline RoutineAwait WaitUntil(std::function<bool()> condition) {
  return {RoutineWait{RoutineWait::Kind::Until, 0.0, std::move(condition)}};
}

}  // namespace fl
