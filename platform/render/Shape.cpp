#include "platform/render/Shape.h"

#include <array>
#include <utility>

namespace fl {

namespace {

constexpr std::array<std::pair<std::string_view, Shape::Primitive>, 7> kPrimitives{{
    {"Box", Shape::Primitive::Box},
    {"RoundedBox", Shape::Primitive::RoundedBox},
    {"Sphere", Shape::Primitive::Sphere},
    {"Capsule", Shape::Primitive::Capsule},
    {"Cylinder", Shape::Primitive::Cylinder},
    {"Cone", Shape::Primitive::Cone},
    {"Plane", Shape::Primitive::Plane},
}};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<Shape::Primitive> PrimitiveFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const auto& [n, p] : kPrimitives)
    if (n.size() == name.size() && Upper(name[0]) == n[0] && name.substr(1) == n.substr(1)) return p;
  return std::nullopt;
}

}  // namespace fl
