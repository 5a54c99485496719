#pragma once
// Per-frame particle simulation the engine's frame calls.
namespace fl {

class Engine;

class ParticleSystem {
 public:
  // Moves, ages and retires the particles of every effect. Runs after the animation step.
  static void Step(Engine& engine);
};

}  // namespace fl
