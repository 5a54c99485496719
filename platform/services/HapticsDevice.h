#pragma once

namespace fl {

// Plays short vibration pulses where the device has a motor.
class HapticsDevice {
 public:
  // Pulse kinds: 0 selection, 1 success, 2 warning, 3 failure, 4 light, 5 medium, 6 heavy impact.
  static constexpr int kKindCount = 7;

  virtual ~HapticsDevice() = default;
  virtual void Pulse(int kind) = 0;
  virtual bool Available() const = 0;
};

}  // namespace fl
