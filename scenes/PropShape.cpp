/*
 * Reads a drawn part from content into plain values and later makes an object from them. The two
 * steps are separate so that callers can check a whole file first and can build the same part
 * repeatedly.
 */
#include "scenes/PropShape.h"

#include "platform/content/ContentReader.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

std::optional<PropShape> PropShape::Read(const fl::ContentReader& entry, const std::string& defaultName,
                                         bool castsShadowByDefault, bool colorRequired, std::string* error) {
  PropShape out;
  out.name = entry.String("name", defaultName);
  const std::string kind = entry.String("shape", "Box");
  const auto primitive = fl::PrimitiveFromName(kind);
  // An unknown shape is the one fault that returns nothing, and it does so before the remaining
  // fields are read. `error` may be null.
  if (!primitive) {
    if (error)
      *error = entry.File() + ": field \"" + entry.Path() + ".shape\": expected " + fl::PrimitiveNameList() +
               ", found \"" + kind + "\"";
    return std::nullopt;
  }
  out.primitive = *primitive;
  out.position = entry.Vec3("position");
  out.rotation = entry.Vec3("rotation");
  out.size = entry.Vec3("size", fl::Vec3(1.0f));
  out.color = colorRequired ? entry.RequireColor("color") : entry.Color("color");
  out.emissive = entry.Color("emissive", fl::Color(0.0f));
  out.castsShadow = entry.Bool("castsShadow", castsShadowByDefault);
  // A result does not prove the entry was good: the caller must still check Ok() on its reader.
  return out;
}

fl::SceneObject& PropShape::Build(fl::Scene& scene, fl::Transform& parent) const {
  fl::SceneObject& part = scene.CreateObject(name, &parent);
  part.GetTransform().SetLocalPosition(position);
  part.GetTransform().SetLocalEulerAngles(rotation);
  auto& shape = part.AddComponent<fl::Shape>();
  shape.primitive = primitive;
  shape.size = size;
  shape.material.baseColor = color;
  shape.material.emissive = emissive;
  shape.castsShadow = castsShadow;
  return part;
}
