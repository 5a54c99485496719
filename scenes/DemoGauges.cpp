/*
 * Turns elapsed game time into fill amounts for two images, either of which may be unset.
 */
#include "scenes/DemoGauges.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/Image.h"

namespace fl {

float DemoGauges::RingFill(double seconds) const {
  if (ringSeconds <= 0.0f) return 1.0f;
  // Only the fraction is kept: with the defaults, 1.28 s gives 0.25 + 0.8 = 1.05, so a fill of
  // 0.05.
  const double turns = ringPhase + seconds / ringSeconds;
  return static_cast<float>(turns - std::floor(turns));
}

float DemoGauges::HealthFill(double seconds) const {
  if (healthSeconds <= 0.0f) return healthHigh;
  // Starts full, dips to the lowest point half-way and comes back.
  constexpr double kTwoPi = 6.283185307179586;
  // With the defaults the fill is 0.95 at 0 s, 0.6 at 1 s and 0.25 at 2 s.
  const double wave = 0.5 + 0.5 * std::cos(kTwoPi * seconds / healthSeconds);
  return static_cast<float>(healthLow + (healthHigh - healthLow) * wave);
}

void DemoGauges::OnStart() {
  elapsed_ = 0.0;
  Apply();
}

void DemoGauges::OnUpdate() {
  elapsed_ += Clock::Current().FrameTime();
  Apply();
}

void DemoGauges::Apply() {
  if (cooldownRing) cooldownRing->SetFillAmount(RingFill(elapsed_));
  if (healthBar) healthBar->SetFillAmount(HealthFill(elapsed_));
}

}  // namespace fl
