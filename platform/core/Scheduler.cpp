#include "platform/core/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Clock.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"

namespace fl {

namespace {
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.due != b.due ? a.due > b.due : a.seq > b.seq;
  }
};
}  // namespace

void Scheduler::PushHeap(Entry e) {
  heap_.push_back(std::move(e));
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::Post(Component& target, std::string name, double dueTime, std::function<void()> call) {
  PushHeap(Entry{dueTime, nextSeq_++, &target, std::move(name), std::move(call)});
  ++liveInvokes_;
}

void Scheduler::Cancel(const Component& target, std::string_view name) {
  for (Entry& e : heap_)
    if (!e.cancelled && e.target == &target && e.name == name) {
      e.cancelled = true;
      e.call = nullptr;
      --liveInvokes_;
      ++cancelledInHeap_;
    }
  Compact();
}

void Scheduler::CancelAll(const Component& target) {
  for (Entry& e : heap_)
    if (!e.cancelled && e.target == &target) {
      e.cancelled = true;
      e.call = nullptr;
      --liveInvokes_;
      ++cancelledInHeap_;
    }
  Compact();
}

void Scheduler::Compact() {
  // Keep cancelled entries from piling up when many are cancelled and few are due.
  if (cancelledInHeap_ < 64 || cancelledInHeap_ * 2 < static_cast<int>(heap_.size())) return;
  std::erase_if(heap_, [](const Entry& e) { return e.cancelled; });
  std::make_heap(heap_.begin(), heap_.end(), Later{});
  cancelledInHeap_ = 0;
}

bool Scheduler::IsPending(const Component& target, std::string_view name) const {
  return std::any_of(heap_.begin(), heap_.end(),
                     [&](const Entry& e) { return !e.cancelled && e.target == &target && e.name == name; });
}

double Scheduler::Now() const {
  return clock_ ? clock_->RealTime() : std::numeric_limits<double>::quiet_NaN();
}

RoutineId Scheduler::Start(Component& owner, Routine routine) {
  if (!routine.Valid()) return 0;
  const RoutineId id = nextRoutine_++;
  // The first stretch runs at once, up to the first wait.
  routine.Resume();
  if (routine.Done()) return id;
  routines_.push_back(RoutineEntry{id, &owner, std::move(routine), false, Now()});
  return id;
}

void Scheduler::Stop(RoutineId id) {
  for (RoutineEntry& r : routines_)
    if (r.id == id) r.stopped = true;
}

void Scheduler::StopAll(const Component& owner) {
  for (RoutineEntry& r : routines_)
    if (r.owner == &owner) r.stopped = true;
}

void Scheduler::StopAllOn(const SceneObject& object) {
  for (RoutineEntry& r : routines_)
    if (!r.stopped && r.owner && &r.owner->Owner() == &object) r.stopped = true;
}

int Scheduler::RoutineCount() const {
  return static_cast<int>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return !r.stopped; }));
}

void Scheduler::Forget(const Component& target) {
  CancelAll(target);
  // The component is going away: its routines must never look at it again.
  for (RoutineEntry& r : routines_)
    if (r.owner == &target) {
      r.stopped = true;
      r.owner = nullptr;
    }
}

void Scheduler::RunDue(const Clock& clock) {
  const double now = clock.Time();
  // Calls posted while this step runs wait for the next frame, even with no delay.
  const std::uint64_t seqLimit = nextSeq_;
  int ran = 0;
  std::vector<Entry> postponed;
  while (!heap_.empty() && heap_.front().due <= now) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    Entry e = std::move(heap_.back());
    heap_.pop_back();
    if (e.cancelled) {
      --cancelledInHeap_;
      continue;
    }
    if (e.seq >= seqLimit || ran >= kRunawayCap) {
      if (ran >= kRunawayCap && !runawayLogged_) {
        Log::Error("Scheduler: more than 100000 delayed calls in one frame; the rest waits");
        runawayLogged_ = true;
      }
      postponed.push_back(std::move(e));
      continue;
    }
    --liveInvokes_;
    ++ran;
    if (e.call) e.call();
  }
  for (Entry& e : postponed) PushHeap(std::move(e));

  // Routines: step each one whose wait is over. Routines started during this step begin
  // counting their wait next frame.
  const size_t count = routines_.size();
  const double dt = clock.FrameTime();
  const double realDt = clock.RealFrameTime();
  int steps = 0;
  for (size_t i = 0; i < count && i < routines_.size(); ++i) {
    if (routines_[i].stopped) continue;
    RoutineWait& w = routines_[i].routine.Wait();
    bool ready = false;
    switch (w.kind) {
      case RoutineWait::Kind::NextFrame:
        ready = true;
        break;
      case RoutineWait::Kind::Frames:
        w.amount -= 1.0;
        ready = w.amount <= 0.0;
        break;
      case RoutineWait::Kind::GameSeconds:
        w.amount -= dt;
        ready = w.amount <= 0.0;
        break;
      case RoutineWait::Kind::RealSeconds: {
        // Measured from the real time at which the wait began, so that a wait begun earlier
        // in this frame does not count this frame's time, which had passed before it began.
        double& began = routines_[i].waitBegan;
        if (std::isnan(began)) began = clock.RealTime() - realDt;
        ready = clock.RealTime() - began >= w.amount - 1e-6;  // the seconds were a float
        break;
      }
      case RoutineWait::Kind::Until:
        ready = !w.until || w.until();
        break;
    }
    if (!ready) continue;
    if (++steps > kRunawayCap) break;
    // Resuming may start new routines and grow the vector; take the routine out first.
    Routine r = std::move(routines_[i].routine);
    r.Resume();
    if (r.Done()) {
      routines_[i].stopped = true;
    } else {
      routines_[i].routine = std::move(r);
      routines_[i].waitBegan = clock.RealTime();
    }
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return r.stopped; });
}

}  // namespace fl
