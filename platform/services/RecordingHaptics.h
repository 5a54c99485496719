#pragma once

#include <vector>

#include "platform/services/HapticsDevice.h"

namespace fl {

// Remembers each pulse kind asked for so tests can check the game's haptic feedback.
class RecordingHaptics : public HapticsDevice {
 public:
  explicit RecordingHaptics(bool available = true) : available(available) {}

  void Pulse(int kind) override;
  bool Available() const override;

  std::vector<int> pulses;
  bool available;
};

}  // namespace fl
