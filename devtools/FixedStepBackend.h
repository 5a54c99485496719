#pragma once
// A backend wrapper that makes every frame last exactly one fixed step of real and game time,
// whatever the real backend measured, and does not wait between frames: a windowed run then
// plays the same frames as a headless one and a screenshot of frame N is the same every time.
#include "platform/core/Backend.h"

namespace fl {

class FixedStepBackend : public Backend {
 public:
  static constexpr double kDefaultStep = 1.0 / 60.0;

  explicit FixedStepBackend(Backend& inner, double step = kDefaultStep);

  double Step() const { return step_; }

  // The real backend still begins its frame (its own timing stays current); its measured
  // time is not used.
  double BeginFrame() override;
  void PollInput(InputFrame& frame) override { inner_.PollInput(frame); }
  ScreenInfo Screen() const override { return inner_.Screen(); }
  bool QuitRequested() const override { return inner_.QuitRequested(); }
  void Draw(Engine& engine) override { inner_.Draw(engine); }
  // Frames are not paced: waiting for the wall clock would change nothing but the run's length.
  void EndFrame(const FramePacing& pacing) override;

 private:
  Backend& inner_;
  double step_;
};

}  // namespace fl
