#pragma once
// A backend wrapper that adds the autoplay's taps to the real backend's input, so the game
// receives them exactly like a person's presses, in the window or headless.
#include <deque>

#include "platform/core/Backend.h"
#include "platform/core/Math.h"

namespace fl {

class AutoplayBackend : public Backend {
 public:
  explicit AutoplayBackend(Backend& inner) : inner_(inner) {}

  // A press at this screen position (pixels, origin bottom-left) in the next frame, released
  // in the frame after.
  void Tap(Vec2 position);
  // Taps queued and not yet released.
  int PendingTaps() const { return static_cast<int>(events_.size()); }

  double BeginFrame() override { return inner_.BeginFrame(); }
  void PollInput(InputFrame& frame) override;
  ScreenInfo Screen() const override { return inner_.Screen(); }
  bool QuitRequested() const override { return inner_.QuitRequested(); }
  void Draw(Engine& engine) override { inner_.Draw(engine); }
  void EndFrame(const FramePacing& pacing) override { inner_.EndFrame(pacing); }

 private:
  struct Event {
    bool down = true;
    Vec2 position{0.0f};
  };
  Backend& inner_;
  std::deque<Event> events_;
  bool held_ = false;
};

}  // namespace fl
