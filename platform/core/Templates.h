#pragma once
// Named templates that make fresh copies of an object tree.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace fl {

class Scene;
class SceneObject;
class Transform;

class Templates {
 public:
  // A builder creates the copy's root under `parent` (may be nullptr) and returns it.
  using Builder = std::function<SceneObject&(Scene& scene, Transform* parent)>;

  static void Register(std::string name, Builder builder);
  static bool Has(std::string_view name);
  static void Clear();
  // Makes a fresh copy into the current scene. All of the copy's objects and components
  // exist before any of their OnCreate runs. Returns nullptr for an unknown name.
  static SceneObject* Instantiate(std::string_view name, Transform* parent = nullptr);
  static SceneObject* Instantiate(std::string_view name, Vec3 position, Quat rotation,
                                  Transform* parent = nullptr);
  // The same for a builder held by the caller.
  static SceneObject& Instantiate(const Builder& builder, Transform* parent = nullptr);

 private:
  static std::map<std::string, Builder, std::less<>>& Registry();
};

}  // namespace fl
