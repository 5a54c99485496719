/*
 * Queues scripted input and replays it into frames in call order. The pointer, key and text
 * methods only append events; PollInput takes them from the front and updates the held state and
 * position, which persist between frames.
 */
#include "platform/backend/headless/HeadlessBackend.h"

namespace fl {

void HeadlessBackend::SetScreenSize(int width, int height) {
  screen_.width = width;
  screen_.height = height;
  screen_.safeArea = Rect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
}

void HeadlessBackend::PressPointer(Vec2 p) { events_.push_back({Event::Kind::Down, p, Key::Unknown, {}, 0}); }
void HeadlessBackend::ReleasePointer(Vec2 p) { events_.push_back({Event::Kind::Up, p, Key::Unknown, {}, 0}); }
void HeadlessBackend::MovePointer(Vec2 p) { events_.push_back({Event::Kind::Move, p, Key::Unknown, {}, 0}); }
void HeadlessBackend::Tap(Vec2 p) {
  events_.push_back({Event::Kind::Down, p, Key::Unknown, {}, 0});
  // The poll that applies the down uses up this delay, so the up lands in the next one.
  events_.push_back({Event::Kind::Up, p, Key::Unknown, {}, 1});
}
void HeadlessBackend::PressKey(Key key) { events_.push_back({Event::Kind::Key, {}, key, {}, 0}); }
void HeadlessBackend::TypeText(std::string text) {
  events_.push_back({Event::Kind::Text, {}, Key::Unknown, std::move(text), 0});
}

void HeadlessBackend::PollInput(InputFrame& frame) {
  // Apply events in order until one that must wait for a later frame, or until a second
  // pointer edge (a down and an up of the same tap never land in one frame).
  bool pointerEdge = false;
  while (!events_.empty()) {
    Event& e = events_.front();
    if (e.frameDelay > 0) {
      // Counts down only at the front of the queue, so everything behind it waits too.
      --e.frameDelay;
      break;
    }
    const bool isEdge = e.kind == Event::Kind::Down || e.kind == Event::Kind::Up;
    // The event stays queued: two taps in a row take four frames.
    if (isEdge && pointerEdge) break;
    switch (e.kind) {
      case Event::Kind::Down:
        position_ = e.position;
        // A down while already held reports no new press, yet still counts as this frame's edge.
        if (!held_) frame.pointerDown = true;
        held_ = true;
        break;
      case Event::Kind::Up:
        position_ = e.position;
        if (held_) frame.pointerUp = true;
        held_ = false;
        break;
      case Event::Kind::Move:
        position_ = e.position;
        break;
      case Event::Kind::Key:
        frame.keysDown.push_back(e.key);
        break;
      case Event::Kind::Text:
        frame.text += e.text;
        break;
    }
    pointerEdge = pointerEdge || isEdge;
    events_.pop_front();
  }
  // Copied even when the queue is empty, so a press lasts across frames without events.
  frame.pointerHeld = held_;
  frame.pointerPosition = position_;
  frame.focused = focused_;
}

}  // namespace fl
