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
  pause = 8,  // over a level: resume and the player's settings
  quit = 9,   // over the menu: asks whether to quit
};

// Names of the panel kinds, indexed by value.
inline constexpr std::array<std::string_view, 10> kPanelTypeNames{
    "menu", "game", "win", "lose", "level", "coins", "settings", "dev", "pause", "quit"};

// The name of a panel kind; "" for a value outside the enumeration.
inline std::string_view PanelTypeName(PanelType type) {
  const auto i = static_cast<unsigned>(type);
  return i < kPanelTypeNames.size() ? kPanelTypeNames[i] : std::string_view{};
}

}  // namespace StandardAssets
