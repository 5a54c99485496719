/*
 * Emits bursts of particles into a fixed pool and moves them until their lifetime ends. EmitBurst
 * fills pool slots from the settings, and Advance then ages, moves and shades the particles each
 * step. Motion is integrated in offsets from a double-precision anchor, and the world position is
 * derived from them afterwards. Registration with ParticleSystem follows the component's enabling
 * and disabling, and disabling also empties the pool.
 */
#include "platform/render/ParticleEffect.h"

#include <cmath>
#include <numbers>

#include "platform/content/Random.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/ParticleSystem.h"

namespace fl {
namespace {

// Calls f on every active effect on the objects strictly below `t`, depth first; walks
// the hierarchy directly so that a nested Play allocates nothing.
template <class F>
void ForEffectsBelow(const Transform& t, F&& f) {
  for (Transform* child : t.Children()) {
    SceneObject& o = child->Owner();
    // An inactive object cuts off its whole subtree, whereas an inactive effect on an active
    // object is passed over alone.
    if (!o.ActiveInHierarchy()) continue;
    for (const auto& c : o.Components())
      if (auto* e = dynamic_cast<ParticleEffect*>(c.get()); e && e->IsActive()) f(*e);
    ForEffectsBelow(*child, f);
  }
}

// A unit direction within `angleDeg` of +z, uniform over the spherical cap.
Vec3 DirectionInCone(float angleDeg) {
  const float cosMax = std::cos(glm::radians(angleDeg));
  // Equal steps in z cover equal areas of a sphere, so a uniform z gives no crowding at the pole.
  // 60 degrees draws z from 0.5 to 1; 180 degrees draws from -1 to 1, the full sphere.
  const float z = Random::Range(cosMax, 1.0f);
  const float phi = Random::Range(0.0f, 2.0f * std::numbers::pi_v<float>);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vec3(r * std::cos(phi), r * std::sin(phi), z);
}

}  // namespace

ParticleEffect::ParticleEffect(ParticleEffectSettings settings) : settings_(std::move(settings)) {
  pool_.Reset(settings_.capacity);
}

void ParticleEffect::SetSettings(ParticleEffectSettings settings) {
  // Compared before the move below overwrites the old capacity.
  const bool resize = settings.capacity != settings_.capacity;
  settings_ = std::move(settings);
  if (resize)
    pool_.Reset(settings_.capacity);
  else
    pool_.Clear();
}

bool ParticleEffect::LoadSettings(std::string_view name) {
  std::string error;
  auto settings = ParticleEffectSettings::Load(name, &error);
  if (!settings) {
    Log::Error("ParticleEffect: " + error);
    return false;
  }
  SetSettings(std::move(*settings));
  return true;
}

void ParticleEffect::Play(bool withChildren) {
  if (!IsActive()) return;
  EmitBurst();
  // Calls EmitBurst rather than Play because the walk already reaches every depth: in a chain A,
  // B, C, a nested Play would burst C twice.
  if (withChildren) ForEffectsBelow(GetTransform(), [](ParticleEffect& e) { e.EmitBurst(); });
}

void ParticleEffect::Stop(bool withChildren) {
  pool_.Clear();
  if (withChildren) ForEffectsBelow(GetTransform(), [](ParticleEffect& e) { e.pool_.Clear(); });
}

bool ParticleEffect::IsAlive(bool withChildren) const {
  if (pool_.Count() > 0) return true;
  if (!withChildren) return false;
  bool alive = false;
  ForEffectsBelow(GetTransform(), [&](ParticleEffect& e) { alive = alive || e.pool_.Count() > 0; });
  return alive;
}

void ParticleEffect::EmitBurst() {
  const Transform& t = GetTransform();
  const glm::dvec3 place = t.PrecisePosition();
  // The anchor moves only while the pool is empty; moving it under live particles would make their
  // stored offsets jump.
  if (pool_.Count() == 0) anchor_ = place;
  const Vec3 origin = Vec3(place - anchor_);
  const Quat rotation = t.Rotation();
  const float angle = settings_.shape == ParticleEffectSettings::Shape::Sphere ? 180.0f : settings_.coneAngle;
  for (int i = 0; i < settings_.burstCount; ++i) {
    Particle* p = pool_.Emit();
    // A full pool drops the rest of the burst.
    if (!p) return;
    p->offset = origin;
    if (settings_.startRadius > 0.0f) p->offset += Random::InsideUnitSphere() * settings_.startRadius;
    p->position = Vec3(anchor_ + glm::dvec3(p->offset));
    p->velocity = rotation * DirectionInCone(angle) * Random::Range(settings_.speedMin, settings_.speedMax);
    p->lifetime = Random::Range(settings_.lifetimeMin, settings_.lifetimeMax);
    p->startSize = Random::Range(settings_.sizeMin, settings_.sizeMax);
    p->age = 0.0f;
    Shade(*p);
  }
}

void ParticleEffect::Shade(Particle& p) const {
  const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  p.size = std::max(0.0f, p.startSize * settings_.sizeOverLife.Evaluate(life));
  p.color = glm::mix(settings_.startColor, settings_.endColor, life);
}

void ParticleEffect::Advance(float dt) {
  // The negated test turns away a NaN step as well as zero and negative ones.
  if (pool_.Count() == 0 || !(dt > 0.0f)) return;
  const Vec3 g = settings_.gravity;
  const float k = settings_.drag;
  // Constant acceleration with linear drag has a closed form; using it keeps the path
  // the same whatever the frame time.
  const bool hasDrag = k > 1e-6f;
  const float decay = hasDrag ? std::exp(-k * dt) : 1.0f;
  const Vec3 terminal = hasDrag ? g / k : Vec3(0.0f);
  // Seconds of undragged travel that give the same distance: with k = 2 and dt = 0.5, decay is
  // about 0.368 and reach about 0.316.
  const float reach = hasDrag ? (1.0f - decay) / k : dt;
  auto live = pool_.Live();
  int i = 0;
  while (i < pool_.Count()) {
    Particle& p = live[static_cast<std::size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      pool_.Kill(i);
      // The index stays put, so the same slot is examined again against the new count.
      continue;
    }
    if (hasDrag) {
      // The offset needs the velocity from the start of the step, so it is updated first.
      p.offset += terminal * dt + (p.velocity - terminal) * reach;
      p.velocity = terminal + (p.velocity - terminal) * decay;
    } else {
      p.offset += p.velocity * dt + 0.5f * g * dt * dt;
      p.velocity += g * dt;
    }
    p.position = Vec3(anchor_ + glm::dvec3(p.offset));
    Shade(p);
    ++i;
  }
}

void ParticleEffect::OnEnable() { ParticleSystem::Register(*this); }

void ParticleEffect::OnDisable() {
  ParticleSystem::Unregister(*this);
  pool_.Clear();
}

}  // namespace fl
