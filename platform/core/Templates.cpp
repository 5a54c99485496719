/*
 * Keeps builders in a map by name and runs them to make object trees. A copy goes into its
 * parent's scene, or into the engine's target scene when there is no parent. The builder runs
 * between BeginBatch and EndBatch, so that hooks wait until the whole tree exists.
 */
#include "platform/core/Templates.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace fl {

std::map<std::string, Templates::Builder, std::less<>>& Templates::Registry() {
  // Built on first use, so a Register call made during static initialisation finds a constructed
  // map.
  static std::map<std::string, Builder, std::less<>> registry;
  return registry;
}

void Templates::Register(std::string name, Builder builder) {
  // A second registration under the same name replaces the first.
  Registry()[std::move(name)] = std::move(builder);
}

bool Templates::Has(std::string_view name) { return Registry().find(name) != Registry().end(); }

void Templates::Clear() { Registry().clear(); }

SceneObject& Templates::Instantiate(const Builder& builder, Transform* parent) {
  Engine& e = Engine::Current();
  Scene& scene = parent ? parent->Owner().GetScene() : e.TargetScene();
  e.BeginBatch();
  SceneObject& root = builder(scene, parent);
  e.EndBatch();
  return root;
}

SceneObject* Templates::Instantiate(std::string_view name, Transform* parent) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    Log::Error("Templates: no template named '" + std::string(name) + "'");
    return nullptr;
  }
  // Replacing or clearing the map entry during the build would otherwise destroy the function that
  // is running.
  const Builder builder = it->second;  // the builder may register templates itself
  return &Instantiate(builder, parent);
}

SceneObject* Templates::Instantiate(std::string_view name, Vec3 position, Quat rotation, Transform* parent) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    Log::Error("Templates: no template named '" + std::string(name) + "'");
    return nullptr;
  }
  const Builder builder = it->second;
  Engine& e = Engine::Current();
  Scene& scene = parent ? parent->Owner().GetScene() : e.TargetScene();
  // Place the copy before its hooks run, as a copy made at a spot would be.
  e.BeginBatch();
  SceneObject& root = builder(scene, parent);
  // These are world values, set once the root already hangs under its parent.
  root.GetTransform().SetPositionAndRotation(position, rotation);
  e.EndBatch();
  return &root;
}

}  // namespace fl
