#pragma once
// Frame time, real frame time, time scale and frame count of the running engine.
#include <cstdint>

namespace fl {

class Clock {
 public:
  // Real time per frame is clamped to this before scaling, so a stall does not jump the game.
  static constexpr double kMaxFrameTime = 1.0 / 3.0;

  // The clock of the running engine.
  static Clock& Current();

  // Game seconds of this frame: min(real, 1/3 s) times the time scale.
  float FrameTime() const { return static_cast<float>(frameTime_); }
  // Real seconds of this frame, not scaled.
  float RealFrameTime() const { return static_cast<float>(realFrameTime_); }
  float TimeScale() const { return static_cast<float>(timeScale_); }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0 : scale; }
  // Game seconds since the engine started (sum of frame times).
  double Time() const { return time_; }
  // Real seconds since the engine started.
  double RealTime() const { return realTime_; }
  // Frames begun so far; the first frame is frame 1.
  std::int64_t FrameCount() const { return frameCount_; }

  // Begins a frame that took `realSeconds` since the previous one.
  void Advance(double realSeconds);

 private:
  double frameTime_ = 0.0;
  double realFrameTime_ = 0.0;
  double timeScale_ = 1.0;
  double time_ = 0.0;
  double realTime_ = 0.0;
  std::int64_t frameCount_ = 0;
};

}  // namespace fl
