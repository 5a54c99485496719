/*
 * Turns a level template's JSON into an object tree in two stages. The content is first read
 * completely into local values, and only when that succeeds does a template callback create the
 * root and its decoration, so a malformed template leaves no half-built level behind.
 */
#include "scenes/LevelTemplate.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "platform/render/Shape.h"
#include "scenes/PropShape.h"
#include "world/LevelPrefabName.h"

fl::SceneObject* InstantiateLevelTemplate(std::string_view resourceName) {
  std::string error;
  auto json = fl::Resources::LoadJson(resourceName, &error);
  if (!json) {
    fl::Log::Error("Level template " + std::string(resourceName) + " not loaded: " + error);
    return nullptr;
  }
  return InstantiateLevelContent(resourceName, *json);
}

fl::SceneObject* InstantiateLevelContent(std::string_view resourceName, const nlohmann::json& content) {
  // The file name serves error messages: "Levels/Level 3" is reported as "Levels/Level 3.json".
  fl::ContentReader reader(std::string(resourceName) + ".json", content);
  const std::string name = reader.String("name", std::string(resourceName));
  const int prefabName = reader.RequireInt("prefabName");
  const fl::Vec3 position = reader.Vec3("position");
  const fl::Vec3 rotation = reader.Vec3("rotation");
  std::vector<PropShape> decorations;
  for (const fl::ContentReader& d : reader.Array("decoration")) {
    std::string shapeError;
    auto deco =
        PropShape::Read(d, "Decoration", /*castsShadowByDefault=*/true, /*colorRequired=*/false, &shapeError);
    if (!deco) {
      fl::Log::Error(shapeError);
      return nullptr;
    }
    decorations.push_back(std::move(*deco));
  }
  // Faults in the fields above and in the decoration entries collect on the reader, so this one
  // check has to come before anything is created.
  if (!reader.Ok()) {
    fl::Log::Error(reader.Error());
    return nullptr;
  }

  // The callback captures locals by reference, which holds because it runs inside this call.
  fl::SceneObject& root =
      fl::Templates::Instantiate([&](fl::Scene& scene, fl::Transform* parent) -> fl::SceneObject& {
        fl::SceneObject& level = scene.CreateObject(name, parent);
        level.GetTransform().SetLocalPosition(position);
        level.GetTransform().SetLocalEulerAngles(rotation);
        level.AddComponent<LevelPrefabName>(prefabName);
        for (const PropShape& deco : decorations) deco.Build(scene, level.GetTransform());
        return level;
      });
  return &root;
}
