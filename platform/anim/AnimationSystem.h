#pragma once
// Per-frame animation work the engine's frame calls: animators, then ragdolls.
namespace fl {

class Engine;
class Animator;
class RagdollCharacter;

class AnimationSystem {
 public:
  // Advances every active animator by the frame time (firing clip events), then lets the
  // ragdoll characters follow their targets. Runs after delayed calls, before post-updates.
  // Animators and ragdolls switched on during the step wait for the next frame.
  static void Step(Engine& engine);

  // Active animators and ragdolls register themselves here when enabled, in that order.
  static void Add(Animator& animator);
  static void Remove(Animator& animator);
  static void Add(RagdollCharacter& ragdoll);
  static void Remove(RagdollCharacter& ragdoll);
  static int AnimatorCount(const Engine& engine);
  static int RagdollCount(const Engine& engine);
};

}  // namespace fl
