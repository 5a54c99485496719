#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

// Parsing of the JSON files the game reads, with a bound on nesting, and short quotes of
// bad input for messages.
struct JsonText {
  // Deeper than any file the game writes or ships (they nest under ten levels).
  static constexpr int kMaxDepth = 64;
  // The most of a bad value that a message quotes.
  static constexpr std::size_t kQuoteLimit = 60;

  // Parses a document; on failure the error says why (deeper than kMaxDepth, or a syntax
  // error with its place), quoting at most a short prefix of the input.
  static std::optional<nlohmann::json> Parse(std::string_view text, std::string* error,
                                             bool allowComments = false);
  // Text cut to kQuoteLimit characters, with "..." and the full length when it was longer.
  static std::string Shorten(std::string_view text);
  // A value as a message quotes it: small values whole, larger ones cut short.
  static std::string Quote(const nlohmann::json& value);
};

}  // namespace fl
