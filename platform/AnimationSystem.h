#pragma once
// Per-frame animation work the engine's frame calls: animators, then ragdolls.
namespace fl {

class Engine;

class AnimationSystem {
 public:
  // Advances every active animator by the frame time (firing clip events), then lets the
  // ragdoll characters follow their targets. Runs after delayed calls, before post-updates.
  static void Step(Engine& engine);
};

}  // namespace fl
