#pragma once
// The kinds of interface panel of the game scene, with their names.
#include <array>
#include <string_view>

namespace StandardAssets {

enum class PanelType {
  menu = 0,
  game = 1,
  win = 2,
  lose = 3,
  level = 4,
  coins = 5,
  settings = 6,
  dev = 7,
};

// Names of the panel kinds, indexed by value.
inline constexpr std::array<std::string_view, 8> kPanelTypeNames{"menu",  "game",  "win",      "lose",
                                                                 "level", "coins", "settings", "dev"};

// The name of a panel kind; "" for a value outside the enumeration.
inline std::string_view PanelTypeName(PanelType type) {
  const auto i = static_cast<unsigned>(type);
  return i < kPanelTypeNames.size() ? kPanelTypeNames[i] : std::string_view{};
}

}  // namespace StandardAssets
