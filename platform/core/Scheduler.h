#pragma once
// Delayed calls by name (game time) and waiting routines, run at one step of the frame.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Routine.h"

namespace fl {

class Component;
class SceneObject;
class Clock;

class Scheduler {
 public:
  // More than this many delayed calls or routine steps in one frame is a runaway: the rest
  // waits for the next frame and one error is logged.
  static constexpr int kRunawayCap = 100000;

  // The clock whose real time a real-time wait counts from when it begins; without one a
  // wait counts from the first frame that steps it.
  explicit Scheduler(const Clock* clock = nullptr) : clock_(clock) {}

  void Post(Component& target, std::string name, double dueTime, std::function<void()> call);
  void Cancel(const Component& target, std::string_view name);
  void CancelAll(const Component& target);
  bool IsPending(const Component& target, std::string_view name) const;
  int PendingCount() const { return liveInvokes_; }

  RoutineId Start(Component& owner, Routine routine);
  void Stop(RoutineId id);
  void StopAll(const Component& owner);
  void StopAllOn(const SceneObject& object);
  int RoutineCount() const;

  // Drops everything that belongs to the component.
  void Forget(const Component& target);

  // Runs the delayed calls due by the clock's game time, then steps the routines.
  void RunDue(const Clock& clock);

 private:
  struct Entry {
    double due;
    std::uint64_t seq;
    Component* target;
    std::string name;
    std::function<void()> call;
    bool cancelled = false;
  };
  struct RoutineEntry {
    RoutineId id;
    Component* owner;
    Routine routine;
    bool stopped = false;
    // The real time at which the current wait began; NaN until known.
    double waitBegan;
  };
  double Now() const;
  void PushHeap(Entry e);
  void Compact();

  std::vector<Entry> heap_;  // min-heap on (due, seq)
  std::uint64_t nextSeq_ = 0;
  int liveInvokes_ = 0;
  int cancelledInHeap_ = 0;
  std::vector<RoutineEntry> routines_;
  RoutineId nextRoutine_ = 1;
  bool runawayLogged_ = false;
  const Clock* clock_ = nullptr;
};

}  // namespace fl
