#pragma once
// The two timed boosts; the names are the advertisement placements.
#include <array>
#include <string_view>

enum class MultiplierButtonType { none = 0, xCash = 1, xPower = 2 };

inline constexpr std::array<std::string_view, 3> kMultiplierButtonTypeNames{"none", "xCash", "xPower"};
