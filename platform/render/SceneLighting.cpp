/*
 * Finds the lighting in force for an engine and resolves values that have fallbacks. Find searches
 * the current scene before the persistent one, depth first, testing an object's own components
 * before its children.
 */
#include "platform/render/SceneLighting.h"

#include "platform/core/Engine.h"
#include "platform/render/SkyMaterial.h"

namespace fl {

namespace {

const SceneLighting* FindActive(const SceneObject& object) {
  // An inactive object ends the search of its whole subtree.
  if (!object.ActiveInHierarchy()) return nullptr;
  for (const auto& c : object.Components())
    if (const auto* l = dynamic_cast<const SceneLighting*>(c.get()); l && l->IsActive()) return l;
  for (const Transform* child : object.GetTransform().Children())
    if (const SceneLighting* l = FindActive(child->Owner())) return l;
  return nullptr;
}

}  // namespace

Color SceneLighting::FogColor(const SkyMaterial* sky, Color backdrop) const {
  if (fogColor) return *fogColor;
  return sky ? sky->horizon : backdrop;
}

Vec3 SceneLighting::SunDirection() const {
  const float length = glm::length(sunDirection);
  // Dividing a zero vector by its length would give NaN. {0, 3, 4} becomes {0, 0.6, 0.8}.
  return length > 1e-6f ? sunDirection / length : kUp;
}

const SceneLighting* SceneLighting::Find(Engine& engine) {
  for (Scene* scene : {&engine.CurrentScene(), &engine.PersistentScene()})
    for (const SceneObject* root : scene->RootObjects())
      if (const SceneLighting* l = FindActive(*root)) return l;
  return nullptr;
}

}  // namespace fl
