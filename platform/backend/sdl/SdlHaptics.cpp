/*
 * Turns a pulse kind into a rumble of fixed strength and length. Pulse looks up the shape, has
 * EnsureOpen find a device, and plays it on either a haptic device or a controller, of which at
 * most one is held open. A failed play closes the device, so a later call searches again. The
 * opening and closing methods are const and work on mutable fields because Available, a const
 * question, may itself open a device.
 */
#include "platform/backend/sdl/SdlHaptics.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Log.h"

namespace fl {

namespace {
// A missing device is looked for again after this long, so a controller plugged in later works.
constexpr std::uint64_t kProbeIntervalMs = 3000;
}  // namespace

SdlHaptics::PulseShape SdlHaptics::ShapeOf(int kind) {
  // selection, success, warning, failure, light, medium, heavy impact
  static constexpr PulseShape kShapes[kKindCount] = {
      {0.25f, 15}, {0.45f, 35}, {0.6f, 50}, {0.8f, 70}, {0.3f, 20}, {0.55f, 35}, {1.0f, 55},
  };
  // An out-of-range kind gives a zero-length shape, which Pulse drops before it looks for a
  // device.
  if (kind < 0 || kind >= kKindCount) return {};
  return kShapes[kind];
}

SdlHaptics::~SdlHaptics() {
  // Devices are closed first, while the subsystems they belong to still run.
  Close();
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
}

void SdlHaptics::Close() const {
  if (haptic_) SDL_HapticClose(haptic_);
  if (controller_) SDL_GameControllerClose(controller_);
  haptic_ = nullptr;
  controller_ = nullptr;
}

bool SdlHaptics::EnsureOpen() const {
  if (haptic_ || controller_) return true;
  if (subsystemFailed_) return false;
  const std::uint64_t now = SDL_GetTicks64();
  // Without probed_, a first call at 1200 ms would count as too soon, since lastProbeTicks_ begins
  // at 0.
  if (probed_ && now - lastProbeTicks_ < kProbeIntervalMs) return false;
  probed_ = true;
  lastProbeTicks_ = now;
  if (!subsystemStarted_) {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
      Log::Info(fmt::format("Haptics: not available ({})", SDL_GetError()));
      // A failed start is final for this object, unlike a missing device, which is searched for
      // again.
      subsystemFailed_ = true;
      return false;
    }
    subsystemStarted_ = true;
  }
  for (int i = 0; i < SDL_NumHaptics(); ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
      haptic_ = h;
      Log::Info(fmt::format("Haptics: rumble on '{}'", SDL_HapticName(i) ? SDL_HapticName(i) : "?"));
      return true;
    }
    SDL_HapticClose(h);
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* c = SDL_GameControllerOpen(i);
    if (!c) continue;
    if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
      controller_ = c;
      const char* name = SDL_GameControllerName(c);
      Log::Info(fmt::format("Haptics: controller rumble on '{}'", name ? name : "?"));
      return true;
    }
    SDL_GameControllerClose(c);
  }
  return false;
}

bool SdlHaptics::Available() const { return EnsureOpen(); }

void SdlHaptics::Pulse(int kind) {
  const PulseShape shape = ShapeOf(kind);
  if (shape.milliseconds == 0 || !EnsureOpen()) return;
  bool ok = true;
  if (haptic_) {
    ok = SDL_HapticRumblePlay(haptic_, shape.strength, shape.milliseconds) == 0;
  } else if (controller_) {
    // The controller takes 16-bit levels: a strength of 0.45 becomes 29490, the fraction cut off,
    // for both motors.
    const auto level = static_cast<Uint16>(std::clamp(shape.strength, 0.0f, 1.0f) * 65535.0f);
    ok = SDL_GameControllerRumble(controller_, level, level, shape.milliseconds) == 0;
  }
  // A device that stops answering has most likely been unplugged: look for another later.
  if (!ok) Close();
}

}  // namespace fl
