/*
 * Forwards frames to the wrapped backend, but reports a constant step and switches pacing off.
 */
#include "devtools/FixedStepBackend.h"

#include <cmath>

namespace fl {

// A zero, negative, infinite or NaN step falls back to kDefaultStep.
FixedStepBackend::FixedStepBackend(Backend& inner, double step)
    : inner_(inner), step_(std::isfinite(step) && step > 0.0 ? step : kDefaultStep) {}

double FixedStepBackend::BeginFrame() {
  inner_.BeginFrame();
  return step_;
}

void FixedStepBackend::EndFrame(const FramePacing& pacing) {
  FramePacing unpaced = pacing;
  unpaced.targetFrameRate = 0;
  unpaced.verticalSync = false;
  inner_.EndFrame(unpaced);
}

}  // namespace fl
