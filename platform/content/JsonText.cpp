#include "platform/content/JsonText.h"

namespace fl {

std::optional<nlohmann::json> JsonText::Parse(std::string_view text, std::string* error, bool allowComments) {
  bool tooDeep = false;
  // Values past the depth bound are dropped as they are read, so a hostile document never
  // becomes a deep tree that later copies or destructors would recurse through.
  nlohmann::json::parser_callback_t bound = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                       nlohmann::json&) {
    if (depth >= kMaxDepth && (event == nlohmann::json::parse_event_t::object_start ||
                               event == nlohmann::json::parse_event_t::array_start)) {
      tooDeep = true;
      return false;
    }
    return !tooDeep;
  };
  nlohmann::json j = nlohmann::json::parse(text, bound, false, allowComments);
  if (tooDeep) {
    if (error) *error = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  if (j.is_discarded()) {
    if (error) {
      // The parser's own message quotes the token it stopped at, which may be huge: rerun it
      // with exceptions only to learn the place, then quote a short part.
      try {
        const nlohmann::json again = nlohmann::json::parse(text, bound, true, allowComments);
        (void)again;
        *error = "not valid JSON";
      } catch (const nlohmann::json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 16: syntax error
        // ... last read: '<token>'": the token may be huge, so the text is cut short.
        std::string what = e.what();
        if (const std::size_t at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
        constexpr std::size_t kLimit = 160;
        if (what.size() > kLimit) what = what.substr(0, kLimit) + "... (cut short)";
        *error = "not valid JSON: " + what;
      } catch (const nlohmann::json::exception&) {
        *error = "not valid JSON";
      }
    }
    return std::nullopt;
  }
  return j;
}

std::string JsonText::Shorten(std::string_view text) {
  if (text.size() <= kQuoteLimit) return std::string(text);
  return std::string(text.substr(0, kQuoteLimit)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string JsonText::Quote(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    if (s.size() > kQuoteLimit)
      return "a string of " + std::to_string(s.size()) + " bytes starting \"" +
             Shorten(s).substr(0, kQuoteLimit) + "\"";
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  if (value.is_array() && value.size() > 8) return "an array of " + std::to_string(value.size()) + " values";
  if (value.is_object() && value.size() > 8)
    return "an object of " + std::to_string(value.size()) + " fields";
  return Shorten(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace fl
