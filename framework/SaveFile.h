#pragma once
// The bytes of the save file: one SaveData record as a binary object stream.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/SaveData.h"

namespace StandardAssets {

class SaveFile {
 public:
  // The library name written into every file; the reader accepts any name.
  static constexpr std::string_view kLibraryName =
      "Fistline.Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

  // The whole file for a record: header, library, class with its ten members, values, end.
  static std::vector<std::uint8_t> Encode(const SaveData& record);

  // Reads a file written in exactly that shape and nothing else. Anything unexpected
  // (a wrong header value, record kind, class or member name, member type, library
  // reference, a length past the end or longer than five bytes, a bool other than 0 or 1,
  // bytes after the end record) gives nothing and, when asked, says what and where.
  static std::optional<SaveData> Decode(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
};

}  // namespace StandardAssets
