#pragma once
// A burst of particles played at its object's place: hit sparks, kick bursts, sparkles.
#include <span>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/render/ParticleEffectSettings.h"
#include "platform/render/ParticlePool.h"

namespace fl {

// Each effect owns a fixed pool (settings.capacity particles, allocated when the settings
// are set, never per burst). Particles live in world space: moving the object after a
// burst does not drag its particles along. The object's scale does not apply. While the
// component is active the particle step (ParticleSystem) ages and moves its particles
// with the game frame time; when it stops being active its particles are dropped.
class ParticleEffect : public Component {
 public:
  ParticleEffect() { pool_.Reset(settings_.capacity); }
  explicit ParticleEffect(ParticleEffectSettings settings);

  const ParticleEffectSettings& Settings() const { return settings_; }
  // Replaces the settings; resizes the pool when the capacity changes and drops live particles.
  void SetSettings(ParticleEffectSettings settings);
  // Loads content/Effects/<name>.json; on failure logs the error, keeps the current
  // settings and returns false.
  bool LoadSettings(std::string_view name);

  // Emits one burst at the object's current world position, its directions taken around
  // the object's current world forward. With `withChildren`, every active effect on the
  // objects below this one bursts too, each at its own place. Does nothing while inactive.
  void Play(bool withChildren = true);
  // Drops every live particle (of the effects below too, with `withChildren`).
  void Stop(bool withChildren = true);
  // True while any particle (of the effects below too, with `withChildren`) is alive.
  bool IsAlive(bool withChildren = true) const;

  int AliveCount() const { return pool_.Count(); }
  // The live particles, for drawing; valid until the next step, Play or Stop.
  std::span<const Particle> LiveParticles() const { return pool_.Live(); }
  ParticleEffectSettings::Blend Blend() const { return settings_.blend; }
  // The world point, in double precision, that the live particles' offsets are taken from:
  // where the first burst since the pool was last empty was played.
  const glm::dvec3& Anchor() const { return anchor_; }
  const ParticlePool& Pool() const { return pool_; }

  // Ages, moves and retires the particles by `seconds`; the particle step calls this.
  void Advance(float seconds);

  void OnEnable() override;
  void OnDisable() override;

 private:
  void EmitBurst();
  void Shade(Particle& p) const;

  ParticleEffectSettings settings_;
  ParticlePool pool_;
  glm::dvec3 anchor_{0.0};
};

}  // namespace fl
