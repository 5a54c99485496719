#pragma once
// The few standard pieces that the browser build's C++ library lacks, added to every file of
// that build (the compiler's -include); the desktop build never sees this header.
#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

namespace fl::web_compat {

// Reads a decimal floating-point number as std::from_chars does: no leading spaces, no plus
// sign, the C locale, and `end` left where the number stops.
template <class T>
std::from_chars_result FromCharsFloat(const char* first, const char* last, T& value) {
  char buffer[128];
  const std::size_t length = static_cast<std::size_t>(last - first);
  if (length == 0 || length >= sizeof buffer || *first == '+' || *first == ' ' || *first == '\t' ||
      *first == '\n')
    return {first, std::errc::invalid_argument};
  std::memcpy(buffer, first, length);
  buffer[length] = '\0';
  char* end = nullptr;
  const double parsed = std::strtod(buffer, &end);
  if (end == buffer) return {first, std::errc::invalid_argument};
  value = static_cast<T>(parsed);
  return {first + (end - buffer), std::errc{}};
}

}  // namespace fl::web_compat

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return fl::web_compat::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return fl::web_compat::FromCharsFloat(first, last, value);
}
}  // namespace std

// pthread_setname_np is declared but not defined there; WebCompat.cpp defines it.
