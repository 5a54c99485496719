/*
 * Looks up the name of an animation state and tells strikes and kicks from the rest.
 */
#include "combat/AnimationType.h"

std::string_view AnimationTypeName(AnimationType type) {
  // A negative value wraps to a huge index, so the one upper bound rejects it too.
  const auto i = static_cast<std::size_t>(type);
  return i < kAnimationTypeNames.size() ? kAnimationTypeNames[i] : std::string_view{};
}

bool IsStrike(AnimationType type) {
  const auto v = static_cast<std::int32_t>(type);
  return v >= 1 && v <= 4;
}

bool IsKick(AnimationType type) {
  return type == AnimationType::RightKick || type == AnimationType::LeftKick;
}
