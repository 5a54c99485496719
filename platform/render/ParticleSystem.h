#pragma once
// Per-frame particle simulation the engine's frame calls, and read access for drawing.
#include <vector>

#include "platform/render/ParticleEffect.h"

namespace fl {

class Engine;

class ParticleSystem {
 public:
  // Moves, ages and retires the particles of every active effect of this engine by the
  // game frame time. Runs after the animation step.
  static void Step(Engine& engine);

  // Calls f(const ParticleEffect&) for each active effect of `engine` that has live
  // particles; read its LiveParticles() and Blend(). Allocates nothing.
  template <class F>
  static void ForEachEffect(const Engine& engine, F&& f) {
    for (const ParticleEffect* e : Effects())
      if (e->AliveCount() > 0 && InEngine(*e, engine)) f(*e);
  }
  // Calls f(const Particle&, ParticleEffectSettings::Blend) for each live particle of `engine`.
  template <class F>
  static void ForEachLive(const Engine& engine, F&& f) {
    ForEachEffect(engine, [&](const ParticleEffect& e) {
      for (const Particle& p : e.LiveParticles()) f(p, e.Blend());
    });
  }
  // Live particles of every active effect of `engine`.
  static int LiveCount(const Engine& engine);

  // Every active effect of every engine, in the order they became active.
  static const std::vector<ParticleEffect*>& Effects();

 private:
  friend class ParticleEffect;
  static bool InEngine(const ParticleEffect& effect, const Engine& engine);
  static void Register(ParticleEffect& effect);
  static void Unregister(ParticleEffect& effect);
};

}  // namespace fl
