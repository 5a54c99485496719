#pragma once
// Haptics on SDL's haptic device or a game controller's rumble motor, when one is present.
#include <cstdint>

#include "platform/services/HapticsDevice.h"

struct _SDL_Haptic;
struct _SDL_GameController;

namespace fl {

class SdlHaptics : public HapticsDevice {
 public:
  // The strength (0..1) and length of the pulse for one kind.
  struct PulseShape {
    float strength = 0.0f;
    unsigned milliseconds = 0;
  };
  // The pulse for a kind; heavier kinds are stronger and longer. Unknown kinds are empty.
  static PulseShape ShapeOf(int kind);

  SdlHaptics() = default;
  SdlHaptics(const SdlHaptics&) = delete;
  SdlHaptics& operator=(const SdlHaptics&) = delete;
  ~SdlHaptics() override;

  // The device is opened on the first pulse or question, not before.
  void Pulse(int kind) override;
  bool Available() const override;

 private:
  // Opens a device when none is open; looks again at most every few seconds.
  bool EnsureOpen() const;
  void Close() const;

  mutable bool subsystemStarted_ = false;
  mutable bool subsystemFailed_ = false;
  mutable _SDL_Haptic* haptic_ = nullptr;
  mutable _SDL_GameController* controller_ = nullptr;
  mutable std::uint64_t lastProbeTicks_ = 0;
  mutable bool probed_ = false;
};

}  // namespace fl
