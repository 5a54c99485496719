/*
 * Maps primitive names to their enum values through one constant table that both the lookup and
 * the printable list read. Custom has no row, so no name yields it.
 */
#include "platform/render/Shape.h"

#include <array>
#include <utility>

namespace fl {

namespace {

// The 7 must match the rows: a spare slot would hold an empty name paired with Box.
constexpr std::array<std::pair<std::string_view, Shape::Primitive>, 7> kPrimitives{{
    {"Box", Shape::Primitive::Box},
    {"RoundedBox", Shape::Primitive::RoundedBox},
    {"Sphere", Shape::Primitive::Sphere},
    {"Capsule", Shape::Primitive::Capsule},
    {"Cylinder", Shape::Primitive::Cylinder},
    {"Cone", Shape::Primitive::Cone},
    {"Plane", Shape::Primitive::Plane},
}};

}  // namespace

std::optional<Shape::Primitive> PrimitiveFromName(std::string_view name) {
  for (const auto& [n, p] : kPrimitives)
    if (n == name) return p;
  return std::nullopt;
}

std::string PrimitiveNameList() {
  std::string list;
  // The separator depends on what follows entry i: with seven entries, 0 to 4 add ", ", 5 adds "
  // or " and 6 adds nothing.
  for (std::size_t i = 0; i < kPrimitives.size(); ++i)
    list += std::string(kPrimitives[i].first) + (i + 2 < kPrimitives.size()    ? ", "
                                                 : i + 2 == kPrimitives.size() ? " or "
                                                                               : "");
  return list;
}

}  // namespace fl
