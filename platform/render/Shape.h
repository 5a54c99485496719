#pragma once
// Draws a primitive or custom mesh on its object with a material.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"

namespace fl {

class Mesh;

class Shape : public Component {
 public:
  enum class Primitive { Box, RoundedBox, Sphere, Capsule, Cylinder, Cone, Plane, Custom };

  Primitive primitive = Primitive::Box;
  // Size in local units: box/rounded box extents; sphere diameter in x; capsule and
  // cylinder diameter in x and height in y; cone base diameter x and height y; plane x by z.
  Vec3 size{1.0f};
  float cornerRadius = 0.1f;  // rounded box only
  Material material;
  std::shared_ptr<const Mesh> mesh;  // Custom only
  bool castsShadow = true;           // a blob shadow on the ground under it
};

// The primitive called `name` ("Box", "RoundedBox", "Sphere", "Capsule", "Cylinder", "Cone",
// "Plane"), or nothing. Bodies, arenas and levels all name them so.
std::optional<Shape::Primitive> PrimitiveFromName(std::string_view name);
// "Box, RoundedBox, ... or Plane", for messages about an unknown name.
std::string PrimitiveNameList();

}  // namespace fl
