#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/content/Keyframe.h"

namespace fl {

// An authored value over time: keys joined by cubic Hermite segments, the end values
// held before the first and after the last key.
class Curve {
 public:
  // A curve without keys; it evaluates to 0.
  Curve() = default;
  // Keys are sorted by time; keys with the same time keep their order (a step).
  explicit Curve(std::vector<Keyframe> keys);

  // Keys through these (time, value) points with smooth tangents.
  static Curve FromPoints(const std::vector<std::pair<float, float>>& points);
  static Curve Constant(float value);
  static Curve Linear(float t0, float v0, float t1, float v1);

  // Reads [[t, v], ...], [[t, v, in, out], ...] or [{"time", "value", "in", "out"}, ...];
  // absent tangents are smoothed. On failure returns nothing and says what was wrong.
  static std::optional<Curve> FromJson(const nlohmann::json& j, std::string* error);
  // Writes the keys as [[t, v, in, out], ...], which FromJson reads back unchanged.
  nlohmann::json ToJson() const;

  // The curve's value at time t; does not allocate.
  float Evaluate(float t) const;

  int KeyCount() const { return static_cast<int>(keys_.size()); }
  const Keyframe& Key(int i) const { return keys_[static_cast<std::size_t>(i)]; }
  const std::vector<Keyframe>& Keys() const { return keys_; }
  // Time of the first / last key, 0 for a curve without keys.
  float FirstTime() const;
  float LastTime() const;

  // Inserts a key after any keys at the same time and re-smooths it and its neighbours.
  void AddKey(float time, float value);
  // Sets both tangents of key `index` to the smooth slope through its neighbours.
  void SmoothTangents(int index);
  void SmoothAllTangents();

 private:
  float SmoothSlope(std::size_t index) const;
  void SortKeys();

  std::vector<Keyframe> keys_;
};

}  // namespace fl
