#pragma once
// Haptic pulses through the browser's vibration, where it has one (phones, not desktops).
#include "platform/services/HapticsDevice.h"

namespace fl {

class WebHaptics : public HapticsDevice {
 public:
  // The length of the pulse for one kind; heavier kinds are longer. Unknown kinds: 0.
  static int MillisecondsOf(int kind);

  void Pulse(int kind) override;
  bool Available() const override;
};

}  // namespace fl
