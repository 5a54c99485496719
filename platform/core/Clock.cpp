/*
 * Adds up real time and clamped, scaled game time.
 */
#include "platform/core/Clock.h"

#include <algorithm>

namespace fl {

void Clock::Advance(double realSeconds) {
  realSeconds = std::max(0.0, realSeconds);
  ++frameCount_;
  realFrameTime_ = realSeconds;
  realTime_ += realSeconds;
  // At scale 0.5, a 2 s stall adds 1/6 s.
  frameTime_ = std::min(realSeconds, kMaxFrameTime) * timeScale_;
  time_ += frameTime_;
}

}  // namespace fl
