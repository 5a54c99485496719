#pragma once
// A drawn part of an arena piece or of a level's decoration, as the content files give it, and
// the object that shows it.
#include <optional>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Shape.h"

namespace fl {
class ContentReader;
class Scene;
class SceneObject;
class Transform;
}  // namespace fl

struct PropShape {
  std::string name;
  fl::Shape::Primitive primitive = fl::Shape::Primitive::Box;
  fl::Vec3 position{0.0f};
  fl::Vec3 rotation{0.0f};
  fl::Vec3 size{1.0f};
  fl::Color color{1.0f};
  fl::Color emissive{0.0f};
  bool castsShadow = false;

  // Reads one entry ("name", "shape", "position", "rotation", "size", "color", "emissive",
  // "castsShadow"); `defaultName` and `castsShadowByDefault` fill what is left out, and
  // `colorRequired` makes a missing colour an error. Nothing, with the message in `error`
  // (file and field named), when the shape is unknown; other faults stay on the reader.
  static std::optional<PropShape> Read(const fl::ContentReader& entry, const std::string& defaultName,
                                       bool castsShadowByDefault, bool colorRequired, std::string* error);

  // An object named after the shape under `parent`, placed and carrying the Shape.
  fl::SceneObject& Build(fl::Scene& scene, fl::Transform& parent) const;
};
