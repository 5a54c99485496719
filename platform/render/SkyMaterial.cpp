/*
 * Computes the sky gradient for a view direction and finds the sky in force by a depth-first walk
 * of the scene trees.
 */
#include "platform/render/SkyMaterial.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

namespace fl {

Color SkyMaterial::ColorToward(Vec3 direction) const {
  // A zero vector has no elevation, so it takes the horizon colour instead of dividing by zero.
  const float length = glm::length(direction);
  const float h = length > 0.0f ? std::clamp(direction.y / length, -1.0f, 1.0f) : 0.0f;
  // The same curve the sky shader uses, so tests and the clear colour agree with the pass.
  const float spread = std::max(horizonSpread, 0.01f);
  // With spread 3 and |h| 0.5, t is 1 - 0.5^3 = 0.875, already close to top or bottom.
  const float t = 1.0f - std::pow(1.0f - std::abs(h), spread);
  return glm::mix(horizon, h >= 0.0f ? top : bottom, t);
}

namespace {

const SkyMaterial* FindActive(const SceneObject& object) {
  // An inactive object hides its whole subtree from the search.
  if (!object.ActiveInHierarchy()) return nullptr;
  for (const auto& c : object.Components())
    if (const auto* sky = dynamic_cast<const SkyMaterial*>(c.get()); sky && sky->IsActive()) return sky;
  for (const Transform* child : object.GetTransform().Children())
    if (const SkyMaterial* sky = FindActive(child->Owner())) return sky;
  return nullptr;
}

}  // namespace

const SkyMaterial* SkyMaterial::Find(Engine& engine) {
  for (Scene* scene : {&engine.CurrentScene(), &engine.PersistentScene()})
    for (const SceneObject* root : scene->RootObjects())
      if (const SkyMaterial* sky = FindActive(*root)) return sky;
  return nullptr;
}

}  // namespace fl
