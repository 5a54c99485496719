/*
 * Holds one list of effects for the whole process and advances them by frame time. Step and the
 * visiting functions pick out one engine's effects through the scene each belongs to.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace fl {
namespace {

std::vector<ParticleEffect*>& Registry() {
  static std::vector<ParticleEffect*> effects;
  return effects;
}

}  // namespace

const std::vector<ParticleEffect*>& ParticleSystem::Effects() { return Registry(); }

bool ParticleSystem::InEngine(const ParticleEffect& effect, const Engine& engine) {
  return &effect.GetScene().GetEngine() == &engine;
}

void ParticleSystem::Register(ParticleEffect& effect) {
  Engine::InstallStep(FrameStep::Particles, &ParticleSystem::Step);
  auto& r = Registry();
  // A second entry would advance the effect twice per frame.
  if (std::find(r.begin(), r.end(), &effect) == r.end()) r.push_back(&effect);
}

void ParticleSystem::Unregister(ParticleEffect& effect) { std::erase(Registry(), &effect); }

void ParticleSystem::Step(Engine& engine) {
  const float dt = engine.GetClock().FrameTime();
  if (!(dt > 0.0f)) return;
  // Advance must not register or unregister effects, since changing the vector would invalidate
  // this loop's iterators.
  for (ParticleEffect* e : Registry())
    if (InEngine(*e, engine)) e->Advance(dt);
}

int ParticleSystem::LiveCount(const Engine& engine) {
  int n = 0;
  ForEachEffect(engine, [&](const ParticleEffect& e) { n += e.AliveCount(); });
  return n;
}

}  // namespace fl
