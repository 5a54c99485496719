/*
 * Builds, edits, evaluates and serialises keyed curves, all on the one vector keys_. Evaluate and
 * AddKey binary-search it, so it must stay sorted by time: the constructor and FromJson sort, and
 * AddKey inserts in place. Tangents come after the order is settled, because SmoothSlope derives
 * them from a key's neighbours. It reads times and values but no tangents, so keys can be smoothed
 * in any sequence.
 */
#include "platform/content/Curve.h"

#include <algorithm>
#include <cmath>

namespace fl {
namespace {

float Slope(const Keyframe& a, const Keyframe& b) {
  float dt = b.time - a.time;
  // Two keys at the same time form a step, which has no finite slope; they yield 0 instead of a
  // division by zero.
  return dt > 0.0f ? (b.value - a.value) / dt : 0.0f;
}

const char* JsonTypeName(const nlohmann::json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_array()) return "an array";
  if (j.is_object()) return "an object";
  return "an unknown value";
}

// Also rejects numbers too large for a float, which would become infinite.
bool FiniteNumber(const nlohmann::json& j) {
  return j.is_number() && std::isfinite(static_cast<float>(j.get<double>()));
}

}  // namespace

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
  // A key without a finite time cannot be placed; dropping it keeps the sort well defined.
  std::erase_if(keys_, [](const Keyframe& k) { return !std::isfinite(k.time); });
  SortKeys();
}

void Curve::SortKeys() {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::FromPoints(const std::vector<std::pair<float, float>>& points) {
  std::vector<Keyframe> keys;
  keys.reserve(points.size());
  for (const auto& [t, v] : points) keys.push_back(Keyframe{t, v, 0.0f, 0.0f});
  // Smoothing has to wait for the constructor, which may drop or reorder points and so decides
  // which keys are neighbours.
  Curve curve(std::move(keys));
  curve.SmoothAllTangents();
  return curve;
}

// One key is enough, since Evaluate holds its value on both sides.
Curve Curve::Constant(float value) { return Curve({Keyframe{0.0f, value, 0.0f, 0.0f}}); }

// With two keys both tangents equal the slope between them, which makes the cubic a straight line:
// (0, 0) to (2, 4) has slope 2 at both ends and evaluates to 2 at t = 1.
Curve Curve::Linear(float t0, float v0, float t1, float v1) { return FromPoints({{t0, v0}, {t1, v1}}); }

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  // Finds the first key strictly later than t, so at a step the last key of that time wins: with
  // times 0, 1, 1, 2 and t = 1, the segment starts at the second key of time 1. A NaN t compares
  // false with every key and gets the last value.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float time, const Keyframe& k) { return time < k.time; });
  if (next == keys_.begin()) return keys_.front().value;
  if (next == keys_.end()) return keys_.back().value;
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  // b.time > t >= a.time, so the interval is never empty here.
  float dt = b.time - a.time;
  float s = (t - a.time) / dt;
  float s2 = s * s;
  float s3 = s2 * s;
  float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  float h10 = s3 - 2.0f * s2 + s;
  float h01 = -2.0f * s3 + 3.0f * s2;
  float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt on both
  // tangent terms.
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

float Curve::FirstTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
float Curve::LastTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

// An inner key takes the slope between its two neighbours, ignoring its own value; an end key uses
// its single segment. For (0, 0), (1, 4), (4, 6) the slopes are 4, 6 / 4 = 1.5 and 2 / 3. With two
// or more keys, i must be a valid index.
float Curve::SmoothSlope(std::size_t i) const {
  std::size_t n = keys_.size();
  if (n < 2) return 0.0f;
  if (i == 0) return Slope(keys_[0], keys_[1]);
  if (i == n - 1) return Slope(keys_[n - 2], keys_[n - 1]);
  return Slope(keys_[i - 1], keys_[i + 1]);
}

void Curve::SmoothTangents(int index) {
  // AddKey relies on this check when the new key has no neighbour on one side.
  if (index < 0 || index >= KeyCount()) return;
  auto i = static_cast<std::size_t>(index);
  float slope = SmoothSlope(i);
  keys_[i].inTangent = slope;
  keys_[i].outTangent = slope;
}

void Curve::SmoothAllTangents() {
  for (int i = 0; i < KeyCount(); ++i) SmoothTangents(i);
}

void Curve::AddKey(float time, float value) {
  if (!std::isfinite(time)) return;
  auto at = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  // Taken before the insertion, which invalidates the iterator.
  int index = static_cast<int>(at - keys_.begin());
  keys_.insert(at, Keyframe{time, value, 0.0f, 0.0f});
  // Replaces the neighbours' tangents too, including authored ones.
  SmoothTangents(index - 1);
  SmoothTangents(index);
  SmoothTangents(index + 1);
}

std::optional<Curve> Curve::FromJson(const nlohmann::json& j, std::string* error) {
  auto fail = [error](std::string message) -> std::optional<Curve> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (!j.is_array()) return fail(std::string("expected an array of keys, found ") + JsonTypeName(j));

  const std::string forms = "[time, value], [time, value, in, out] or {\"time\", \"value\", \"in\", \"out\"}";
  // The flags travel with their key through the sort, so absent tangents can still be told from
  // authored zeros afterwards.
  struct Parsed {
    Keyframe key;
    bool hasIn;
    bool hasOut;
  };
  std::vector<Parsed> parsed;
  parsed.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const auto& e = j[i];
    std::string where = " at index " + std::to_string(i);
    Parsed p{};
    if (e.is_array()) {
      if (e.size() != 2 && e.size() != 4)
        return fail("expected " + forms + where + ", found an array of " + std::to_string(e.size()) +
                    " elements");
      // Checked before any conversion, as get<float> throws on a value of the wrong type.
      for (const auto& n : e)
        if (!FiniteNumber(n)) return fail("expected numbers in key" + where + ", found " + JsonTypeName(n));
      p.key.time = e[0].get<float>();
      p.key.value = e[1].get<float>();
      if (e.size() == 4) {
        p.key.inTangent = e[2].get<float>();
        p.key.outTangent = e[3].get<float>();
        p.hasIn = p.hasOut = true;
      }
    } else if (e.is_object()) {
      for (const char* field : {"time", "value"}) {
        // Presence comes first because operator[] on a const object must not be given a missing
        // name.
        if (!e.contains(field)) return fail(std::string("expected a \"") + field + "\" number" + where);
        if (!FiniteNumber(e[field]))
          return fail(std::string("expected \"") + field + "\" to be a number" + where + ", found " +
                      JsonTypeName(e[field]));
      }
      for (const char* field : {"in", "out"})
        if (e.contains(field) && !FiniteNumber(e[field]))
          return fail(std::string("expected \"") + field + "\" to be a number" + where + ", found " +
                      JsonTypeName(e[field]));
      p.key.time = e["time"].get<float>();
      p.key.value = e["value"].get<float>();
      p.hasIn = e.contains("in");
      p.hasOut = e.contains("out");
      if (p.hasIn) p.key.inTangent = e["in"].get<float>();
      if (p.hasOut) p.key.outTangent = e["out"].get<float>();
    } else {
      return fail("expected " + forms + where + ", found " + JsonTypeName(e));
    }
    parsed.push_back(p);
  }

  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const Parsed& a, const Parsed& b) { return a.key.time < b.key.time; });
  Curve curve;
  // Fills keys_ directly, without the constructor's filter and sort: the times were checked finite
  // above and the keys are already in order.
  curve.keys_.reserve(parsed.size());
  for (const auto& p : parsed) curve.keys_.push_back(p.key);
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (parsed[i].hasIn && parsed[i].hasOut) continue;
    float slope = curve.SmoothSlope(i);
    // Each side is filled on its own, so a key with just "in" keeps it and gets a smoothed out
    // tangent.
    if (!parsed[i].hasIn) curve.keys_[i].inTangent = slope;
    if (!parsed[i].hasOut) curve.keys_[i].outTangent = slope;
  }
  return curve;
}

nlohmann::json Curve::ToJson() const {
  auto out = nlohmann::json::array();
  // Writing all four numbers makes FromJson treat both tangents as authored and smooth nothing.
  for (const auto& k : keys_) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return out;
}

}  // namespace fl
