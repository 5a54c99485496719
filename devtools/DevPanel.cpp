/*
 * Turns typed text into a saved level number, or swaps in a fresh save record. Call goes through
 * ChangeLevel, which hands the field's text to ParseLevel and stores the result in the shared
 * SA::SaveData; text that fails to parse is logged and leaves the record as it was.
 */
#include "devtools/DevPanel.h"

#include <charconv>
#include <memory>
#include <string>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/core/Log.h"
#include "platform/ui/InputField.h"

using StandardAssets::SA;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::int32_t> DevPanel::ParseLevel(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Only digits may follow the one sign, so "--5", "1 2" and "5.0" all end here.
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Read the magnitude in 64 bits so that -2147483648 parses and anything longer fails.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // The negative side reaches one further: "-2147483648" passes, while "2147483648" is refused.
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (magnitude > limit) return std::nullopt;
  const std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(value);
}

void DevPanel::Call() { ChangeLevel(); }

void DevPanel::ChangeLevel() {
  // A missing field reads as empty text, which ParseLevel refuses, so it ends in the error below.
  const std::string text = ipf ? ipf->Value() : std::string();
  const std::optional<std::int32_t> level = ParseLevel(text);
  if (!level) {
    fl::Log::Error("Dev panel: \"" + text + "\" is not a whole number in 32 bits; the level is unchanged");
    return;
  }
  // The level needs a record to live in, even before any save was loaded.
  if (!SA::SaveData) SA::SaveData = std::make_unique<StandardAssets::SaveData>();
  SA::SaveData->level = *level;
}

void DevPanel::ResetData() { SA::SaveData = std::make_unique<StandardAssets::SaveData>(); }
