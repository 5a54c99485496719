#pragma once
// The text style a styled text uses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace StandardAssets {

enum class TextType : std::int32_t { none = 0, t1 = 1, t2 = 2, t3 = 3, t4 = 4, b1 = 5 };

// The enumerator names, indexed by value.
inline constexpr std::array<std::string_view, 6> TextTypeNames{"none", "t1", "t2", "t3", "t4", "b1"};

inline std::string_view NameOf(TextType type) {
  auto i = static_cast<std::size_t>(type);
  return i < TextTypeNames.size() ? TextTypeNames[i] : std::string_view{};
}

inline std::optional<TextType> TextTypeFromName(std::string_view name) {
  for (std::size_t i = 0; i < TextTypeNames.size(); ++i)
    if (TextTypeNames[i] == name) return static_cast<TextType>(i);
  return std::nullopt;
}

}  // namespace StandardAssets
