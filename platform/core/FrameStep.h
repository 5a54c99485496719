#pragma once
// The steps of the frame that facilities above the core carry out.

namespace fl {

class Engine;

// Each step runs at its fixed place in `Engine::RunFrame`; a facility installs its step the
// first time it has something to do, so a frame without that facility skips it.
enum class FrameStep {
  Pointer,    // pointer events to the interface, before the updates
  Animation,  // animators (clip events fire here) and ragdolls
  Particles,  // particle effects
  Physics,    // the physics world, after animation and before the post-updates
  Count,
};

using FrameStepRun = void (*)(Engine&);

}  // namespace fl
