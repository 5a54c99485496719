#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fl {

// A value sent with an outside-service event: nothing, a whole number or a text.
using FieldValue = std::variant<std::monostate, int, std::string>;

// The value as text: an int in decimal, a string as it is, nothing as "".
inline std::string ToText(const FieldValue& value) {
  if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
  if (const std::string* s = std::get_if<std::string>(&value)) return *s;
  return {};
}

// Named event values kept in the order they were added.
struct FieldMap {
  using Entry = std::pair<std::string, FieldValue>;

  // Appends an entry, even when the key is already present.
  void Add(std::string key, FieldValue value) { entries.emplace_back(std::move(key), std::move(value)); }
  // Replaces the first entry with this key in place, or appends one.
  void Set(std::string_view key, FieldValue value) {
    for (auto& e : entries)
      if (e.first == key) {
        e.second = std::move(value);
        return;
      }
    entries.emplace_back(std::string(key), std::move(value));
  }
  const FieldValue* Find(std::string_view key) const {
    for (const auto& e : entries)
      if (e.first == key) return &e.second;
    return nullptr;
  }
  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }

  std::vector<Entry> entries;
};

}  // namespace fl
