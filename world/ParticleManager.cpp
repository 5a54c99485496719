/*
 * Plays an effect by moving the one instance held for its type to the requested place and starting
 * it. The PlayParticle overloads taking fl::Vec3 widen the position and forward to the double
 * ones, which get the effect from EffectFor and do nothing without one.
 */
#include "world/ParticleManager.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleEffect.h"

ParticleManager* ParticleManager::scr = nullptr;

std::string_view ParticleManager::ParticleTypeName(ParticleType type) {
  // A negative value turns into a huge index here, so the single upper bound check covers both
  // ends.
  const auto i = static_cast<std::size_t>(type);
  return i < kParticleTypeNames.size() ? kParticleTypeNames[i] : std::string_view{};
}

void ParticleManager::OnCreate() { scr = this; }

void ParticleManager::OnDestroy() {
  if (scr == this) scr = nullptr;
}

ParticleManager::ParticleClass* ParticleManager::GetParticleClass(ParticleType particleType) {
  for (ParticleClass& c : particleClasses)
    if (c.particleType == particleType) return &c;
  // Among entries of the same type the first one wins.
  return nullptr;
}

fl::ParticleEffect* ParticleManager::EffectFor(ParticleType particleType) {
  ParticleClass* entry = GetParticleClass(particleType);
  if (entry && entry->particleSystem) return entry->particleSystem;
  const int value = static_cast<int>(particleType);
  // Types 0 to 30 have a bit each; 31 and values out of range share the last one, so only the
  // first of those is logged.
  const unsigned bit = value >= 0 && value < 32 ? 1u << value : 1u << 31;
  if (!(reported_ & bit)) {
    reported_ |= bit;
    const std::string_view name = ParticleTypeName(particleType);
    const std::string label = name.empty() ? std::to_string(value) : std::string(name);
    fl::Log::Error(
        entry
            ? fmt::format("Particles: the entry of the effect type {} has no effect; it plays nothing", label)
            : fmt::format("Particles: no entry for the effect type {}; it plays nothing", label));
  }
  return nullptr;
}

void ParticleManager::PlayParticle(ParticleType particleType, fl::Vec3 worldPosition) {
  // The explicit conversion selects the double overload; passing the fl::Vec3 on would call this
  // method again without end.
  PlayParticle(particleType, glm::dvec3(worldPosition));
}

void ParticleManager::PlayParticle(ParticleType particleType, fl::Vec3 worldPosition,
                                   fl::Quat worldRotation) {
  PlayParticle(particleType, glm::dvec3(worldPosition), worldRotation);
}

void ParticleManager::PlayParticle(ParticleType particleType, const glm::dvec3& worldPosition) {
  fl::ParticleEffect* effect = EffectFor(particleType);
  if (!effect) return;
  // The effect is moved before it starts and keeps the rotation it already has.
  effect->GetTransform().SetPrecisePosition(worldPosition);
  effect->Play(true);
}

void ParticleManager::PlayParticle(ParticleType particleType, const glm::dvec3& worldPosition,
                                   fl::Quat worldRotation) {
  fl::ParticleEffect* effect = EffectFor(particleType);
  if (!effect) return;
  effect->GetTransform().SetPrecisePositionAndRotation(worldPosition, worldRotation);
  effect->Play(true);
}
