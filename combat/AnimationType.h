#pragma once
// The animation states both fighters can ask for; a state is named after its enumerator.
#include <array>
#include <cstdint>
#include <string_view>

enum class AnimationType : std::int32_t {
  Idle = 0,
  RightPunch = 1,
  LeftPunch = 2,
  RightKick = 3,
  LeftKick = 4,
  Run = 5,
  Die = 6,
};

// Name table, in enumerator order; these are the animation state names (strikes get a
// variant digit appended).
inline constexpr std::array<std::string_view, 7> kAnimationTypeNames{
    "Idle", "RightPunch", "LeftPunch", "RightKick", "LeftKick", "Run", "Die"};

// The enumerator's name, "" for a value outside the table.
std::string_view AnimationTypeName(AnimationType type);
// True for the four strikes (values 1 to 4).
bool IsStrike(AnimationType type);
// True for the two kicks.
bool IsKick(AnimationType type);
