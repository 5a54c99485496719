#include "scenes/LevelTemplate.h"

#include <string>
#include <vector>

#include "platform/ContentReader.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Shape.h"
#include "platform/Templates.h"
#include "world/LevelPrefabName.h"

namespace {

struct Decoration {
  std::string name;
  fl::Shape::Primitive shape = fl::Shape::Primitive::Box;
  fl::Vec3 position{0.0f};
  fl::Vec3 rotation{0.0f};
  fl::Vec3 size{1.0f};
  fl::Color color{1.0f};
  fl::Color emissive{0.0f};
  bool castsShadow = true;
};

}  // namespace

fl::SceneObject* InstantiateLevelTemplate(std::string_view resourceName) {
  std::string error;
  auto json = fl::Resources::LoadJson(resourceName, &error);
  if (!json) {
    fl::Log::Error("Level template " + std::string(resourceName) + " not loaded: " + error);
    return nullptr;
  }
  fl::ContentReader reader(std::string(resourceName) + ".json", *json);
  const std::string name = reader.String("name", std::string(resourceName));
  const int prefabName = reader.RequireInt("prefabName");
  const fl::Vec3 position = reader.Vec3("position");
  const fl::Vec3 rotation = reader.Vec3("rotation");
  std::vector<Decoration> decorations;
  for (const fl::ContentReader& d : reader.Array("decoration")) {
    Decoration deco;
    deco.name = d.String("name", "Decoration");
    const std::string shape = d.String("shape", "box");
    const auto primitive = fl::PrimitiveFromName(shape);
    if (!primitive) {
      fl::Log::Error(reader.File() + ": field \"" + d.Path() + ".shape\": expected box, roundedBox, "
                     "sphere, capsule, cylinder, cone or plane, found \"" + shape + "\"");
      return nullptr;
    }
    deco.shape = *primitive;
    deco.position = d.Vec3("position");
    deco.rotation = d.Vec3("rotation");
    deco.size = d.Vec3("size", fl::Vec3(1.0f));
    deco.color = d.Color("color");
    deco.emissive = d.Color("emissive", fl::Color(0.0f));
    deco.castsShadow = d.Bool("castsShadow", true);
    decorations.push_back(deco);
  }
  if (!reader.Ok()) {
    fl::Log::Error(reader.Error());
    return nullptr;
  }

  fl::SceneObject& root = fl::Templates::Instantiate(
      [&](fl::Scene& scene, fl::Transform* parent) -> fl::SceneObject& {
        fl::SceneObject& level = scene.CreateObject(name, parent);
        level.GetTransform().SetLocalPosition(position);
        level.GetTransform().SetLocalEulerAngles(rotation);
        level.AddComponent<LevelPrefabName>(prefabName);
        for (const Decoration& deco : decorations) {
          fl::SceneObject& piece = scene.CreateObject(deco.name, &level.GetTransform());
          piece.GetTransform().SetLocalPosition(deco.position);
          piece.GetTransform().SetLocalEulerAngles(deco.rotation);
          auto& shape = piece.AddComponent<fl::Shape>();
          shape.primitive = deco.shape;
          shape.size = deco.size;
          shape.material.baseColor = deco.color;
          shape.material.emissive = deco.emissive;
          shape.castsShadow = deco.castsShadow;
        }
        return level;
      });
  return &root;
}
