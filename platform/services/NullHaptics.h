#pragma once

#include "platform/services/HapticsDevice.h"

namespace fl {

// Haptics for a device without a motor: pulses do nothing.
class NullHaptics : public HapticsDevice {
 public:
  void Pulse(int kind) override;
  bool Available() const override;
};

}  // namespace fl
