#include "devtools/AutoplayBackend.h"

namespace fl {

void AutoplayBackend::Tap(Vec2 position) {
  events_.push_back({true, position});
  events_.push_back({false, position});
}

void AutoplayBackend::PollInput(InputFrame& frame) {
  inner_.PollInput(frame);
  // A person's own press in the same frame wins; the scripted one waits a frame.
  if (events_.empty() || frame.pointerDown || frame.pointerUp) return;
  const Event e = events_.front();
  events_.pop_front();
  frame.pointerPosition = e.position;
  if (e.down) {
    frame.pointerDown = true;
    held_ = true;
  } else {
    frame.pointerUp = true;
    held_ = false;
  }
  frame.pointerHeld = held_;
}

}  // namespace fl
