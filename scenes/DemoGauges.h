#pragma once
// Keeps the demo's gauges moving: a cool-down ring that refills and a health bar that
// drains and recovers.
#include "platform/core/Component.h"

namespace fl {

class Image;

class DemoGauges : public Component {
 public:
  Image* cooldownRing = nullptr;  // radial fill
  Image* healthBar = nullptr;     // horizontal fill

  float ringSeconds = 1.6f;    // one refill of the ring
  float ringPhase = 0.25f;     // the ring's fill at the start
  float healthSeconds = 4.0f;  // one drain-and-recover of the bar
  float healthLow = 0.25f;     // the bar's lowest and highest fill
  float healthHigh = 0.95f;

  // The fills for `seconds` of game time since the start.
  float RingFill(double seconds) const;
  float HealthFill(double seconds) const;

  void OnStart() override;
  void OnUpdate() override;

 private:
  void Apply();

  double elapsed_ = 0.0;
};

}  // namespace fl
