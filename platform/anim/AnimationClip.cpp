/*
 * Reads animation clips from JSON, turns their keys into smooth curves and samples them into
 * poses. Parsing checks times and names, then passes the keys to the setters, which rebuild the
 * curves. Each channel keeps its raw keys beside its three axis curves, because the curves also
 * depend on the clip's length and loop flag and are rebuilt when either changes. Sampling only
 * reads the curves.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Rotation.h"

namespace fl {

namespace {

// Prints up to six significant digits, so 0.8f shows in a message as 0.8.
std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// Slope at a key from the secants either side: zero where the values turn back (so the curve
// never overshoots a key), else their mean limited to keep the segment monotone.
float MonotoneSlope(float before, float after) {
  // A flat side counts as a turn too: slopes 0 and 2 give 0.
  if (before * after <= 0.0f) return 0.0f;
  const float mean = 0.5f * (before + after);
  // Slopes 1 and 10 have a mean of 5.5, but the limit is three times the smaller, so the result is
  // 3; for -1 and -10 it is -3.
  const float limit = 3.0f * std::min(std::abs(before), std::abs(after));
  return std::copysign(std::min(std::abs(mean), limit), mean);
}

// Returns a pointer into j, which must outlive it, or null when j is null, is not an object or
// lacks the key.
const nlohmann::json* RawMember(const nlohmann::json* j, const char* key) {
  if (!j || !j->is_object()) return nullptr;
  auto it = j->find(key);
  return it == j->end() ? nullptr : &*it;
}

// Reads the poses, then the length they must fit in, then the events, and builds the curves last.
// It relies on the child readers reporting their errors through r, which is why r.Ok() is checked
// after reading from a pose or event.
std::optional<AnimationClip> ParseClip(const ContentReader& r, const nlohmann::json& raw,
                                       std::string_view fallbackName, std::string* error) {
  auto fail = [&](const std::string& message) -> std::optional<AnimationClip> {
    // An error the reader has recorded takes precedence over the message, so fail({}) simply
    // passes the reader's error on.
    if (error) *error = r.Ok() ? message : r.Error();
    return std::nullopt;
  };
  AnimationClip clip(r.String("name", std::string(fallbackName)));
  const bool loops = r.Bool("loop", false);

  std::array<std::vector<std::pair<float, Vec3>>, kHumanBoneCount> keys;
  std::vector<std::pair<float, Vec3>> hips;
  const std::vector<ContentReader> poses = r.Array("poses");
  const nlohmann::json* rawPoses = RawMember(&raw, "poses");
  // Being below 0, this lets a first pose at time 0 pass the rising-time check. With no poses it
  // also keeps the length check further down from reaching poses.back().
  float lastTime = -1.0f;
  for (size_t i = 0; i < poses.size() && r.Ok(); ++i) {
    const ContentReader& pose = poses[i];
    const float time = pose.RequireFloat("time");
    if (!r.Ok()) break;
    if (time < 0.0f)
      return fail(pose.FieldMessage("time", "expected a time of 0 or more, found " + Number(time)));
    if (time <= lastTime)
      return fail(pose.FieldMessage("time", "expected a time after the previous pose's " + Number(lastTime) +
                                                ", found " + Number(time)));
    lastTime = time;
    pose.Child("bones");  // records a type error when "bones" is not an object
    // The raw JSON is needed to walk the bone names; entry i must be the same pose as reader i.
    const nlohmann::json* rawBones = RawMember(&(*rawPoses)[i], "bones");
    if (r.Ok() && rawBones) {
      for (const auto& [boneName, value] : rawBones->items()) {
        const auto bone = HumanBoneFromName(boneName);
        if (!bone)
          return fail(pose.FieldMessage("bones." + boneName,
                                        "expected a humanoid bone name (Hips, Spine, Chest, "
                                        "Head, LeftUpperArm, ..), found \"" +
                                            boneName + "\""));
        const Vec3 euler = pose.RequireVec3("bones." + boneName);
        // Leaves only the bone loop; the pose loop then ends through its own r.Ok() condition.
        if (!r.Ok()) break;
        keys[static_cast<size_t>(Index(*bone))].emplace_back(time, euler);
      }
    }
    if (pose.Has("hips")) hips.emplace_back(time, pose.RequireVec3("hips"));
  }
  if (!r.Ok()) return fail({});

  const bool hasLength = r.Has("length");
  const float length = r.Float("length", lastTime);
  if (!r.Ok()) return fail({});
  if (!hasLength && poses.empty())
    return fail(r.FieldMessage("length", "missing, expected a positive number"));
  // Written as a negation so that NaN fails as well. A single pose at time 0 without a "length"
  // gives a length of 0 and is refused here.
  if (!(length >= AnimationClip::kMinLength))
    return fail(r.FieldMessage("length", "expected a positive number, found " + Number(length)));
  if (lastTime > length + 1e-5f)
    return fail(poses.back().FieldMessage(
        "time", "expected a time within the clip length " + Number(length) + ", found " + Number(lastTime)));

  for (const ContentReader& e : r.Array("events")) {
    const float time = e.RequireFloat("time");
    const std::string name = e.RequireString("name");
    if (!r.Ok()) return fail({});
    if (time < 0.0f || time > length + 1e-5f)
      return fail(e.FieldMessage(
          "time", "expected a time from 0 to the clip length " + Number(length) + ", found " + Number(time)));
    if (name.empty()) return fail(e.FieldMessage("name", "expected a non-empty operation name"));
    // An event within the tolerance is pulled back to the end: at 0.800005 in a clip of 0.8 it is
    // stored at 0.8.
    clip.AddEvent(std::min(time, length), name);
  }
  if (!r.Ok()) return fail({});

  // Length and loop flag go in before the keys, so each curve is built once, with the values it
  // depends on already final.
  clip.SetLength(length);
  clip.SetLoops(loops);
  for (int b = 0; b < kHumanBoneCount; ++b)
    if (!keys[static_cast<size_t>(b)].empty())
      clip.SetRotationKeys(HumanBoneAt(b), std::move(keys[static_cast<size_t>(b)]));
  if (!hips.empty()) clip.SetHipsOffsetKeys(std::move(hips));
  return clip;
}

}  // namespace

void AnimationClip::Pose::Reset() {
  // The first component is w, so this is the identity rotation.
  rotation.fill(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  hipsOffset = Vec3(0.0f);
}

AnimationClip::AnimationClip(std::string name, float length, bool loops)
    : name_(std::move(name)), length_(std::max(length, kMinLength)), loops_(loops) {}

void AnimationClip::SetLength(float seconds) {
  // An infinite or NaN length becomes 1 second; a finite one is raised to the minimum if needed.
  length_ = std::isfinite(seconds) ? std::max(seconds, kMinLength) : 1.0f;
  // Whether a curve wraps depends on its last key lying at the length, so the slopes may change.
  RebuildAll();
}

void AnimationClip::SetLoops(bool loops) {
  loops_ = loops;
  RebuildAll();
}

void AnimationClip::SetRotationKeys(HumanBone bone, std::vector<std::pair<float, Vec3>> keys) {
  Channels& c = tracks_[static_cast<size_t>(Index(bone))];
  c.keys = std::move(keys);
  Rebuild(c);
}

void AnimationClip::SetHipsOffsetKeys(std::vector<std::pair<float, Vec3>> keys) {
  hips_.keys = std::move(keys);
  Rebuild(hips_);
}

void AnimationClip::AddEvent(float time, std::string name) {
  // Finds the place after events of the same time, which keeps the list sorted and equal times in
  // the order they were added.
  auto at = std::upper_bound(events_.begin(), events_.end(), time,
                             [](float t, const Event& e) { return t < e.time; });
  events_.insert(at, Event{time, std::move(name)});
}

void AnimationClip::RebuildAll() {
  for (Channels& c : tracks_) Rebuild(c);
  Rebuild(hips_);
}

// Sorts the keys, drops duplicate times and builds one curve per axis. It must run after a change
// to the keys, the length or the loop flag, or sampling would use outdated curves.
void AnimationClip::Rebuild(Channels& c) const {
  // The sort is stable so that among equal times the key given last stays last and survives the
  // pass below. That pass also keeps secant() from dividing by zero.
  std::stable_sort(c.keys.begin(), c.keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // Keys at the same time would make a step; keep the last of them.
  for (size_t i = 1; i < c.keys.size();)
    if (c.keys[i].first <= c.keys[i - 1].first)
      c.keys.erase(c.keys.begin() + static_cast<long>(i - 1));
    else
      ++i;
  const size_t n = c.keys.size();
  constexpr float kEps = 1e-4f;
  // The seam is smoothed only when keys sit at both ends: in a looping clip of 0.8, keys at 0, 0.4
  // and 0.8 qualify, but not if the last is at 0.7.
  const bool wraps = loops_ && n >= 3 && std::abs(c.keys.front().first) < kEps &&
                     std::abs(c.keys.back().first - length_) < kEps;
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<Keyframe> frames(n);
    auto secant = [&](size_t i) {  // from key i to key i + 1
      return (c.keys[i + 1].second[axis] - c.keys[i].second[axis]) / (c.keys[i + 1].first - c.keys[i].first);
    };
    for (size_t i = 0; i < n; ++i) {
      frames[i].time = c.keys[i].first;
      frames[i].value = c.keys[i].second[axis];
      // End keys stay flat unless the clip wraps, when both take the slope across the seam. Values
      // 0, 10, -10, 0 at times 0, 0.2, 0.6, 0.8 have secants 50, -50, 50, so both end keys get 50
      // and the inner two 0.
      float slope = 0.0f;
      if (i > 0 && i + 1 < n)
        slope = MonotoneSlope(secant(i - 1), secant(i));
      else if (wraps)
        slope = MonotoneSlope(secant(n - 2), secant(0));
      // Equal tangents on both sides leave no kink at the key.
      frames[i].inTangent = frames[i].outTangent = slope;
    }
    c.curves[static_cast<size_t>(axis)] = Curve(std::move(frames));
  }
}

Quat AnimationClip::SampleRotation(HumanBone bone, float time) const {
  const Channels& c = Track(bone);
  if (c.keys.empty()) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Time is clamped, not wrapped, even for a looping clip; a caller that loops must bring it into
  // range first.
  time = std::clamp(time, 0.0f, length_);
  return QuatFromEuler(c.curves[0].Evaluate(time), c.curves[1].Evaluate(time), c.curves[2].Evaluate(time));
}

Vec3 AnimationClip::SampleHipsOffset(float time) const {
  if (hips_.keys.empty()) return Vec3(0.0f);
  time = std::clamp(time, 0.0f, length_);
  return {hips_.curves[0].Evaluate(time), hips_.curves[1].Evaluate(time), hips_.curves[2].Evaluate(time)};
}

// Overwrites the whole pose, unkeyed bones included, so one Pose can be reused without a Reset.
void AnimationClip::Sample(float time, Pose& out) const {
  for (int b = 0; b < kHumanBoneCount; ++b)
    out.rotation[static_cast<size_t>(b)] = SampleRotation(HumanBoneAt(b), time);
  out.hipsOffset = SampleHipsOffset(time);
}

std::optional<AnimationClip> AnimationClip::FromJson(const nlohmann::json& json, std::string_view file,
                                                     std::string* error) {
  ContentReader reader{std::string(file), json};
  if (!json.is_object()) {
    if (error) *error = std::string(file) + ": expected an object holding a clip";
    return std::nullopt;
  }
  // With an empty fallback, a clip without a "name" stays unnamed, which Load relies on to fill in
  // the file's name.
  return ParseClip(reader, json, {}, error);
}

// Without a "clips" member the whole object is read as one clip. In a list, one bad entry fails
// the entire file and no clips are returned.
std::optional<std::vector<AnimationClip>> AnimationClip::ListFromJson(const nlohmann::json& json,
                                                                      std::string_view file,
                                                                      std::string_view fallbackName,
                                                                      std::string* error) {
  if (!json.is_object()) {
    if (error) *error = std::string(file) + ": expected an object holding a clip or a \"clips\" list";
    return std::nullopt;
  }
  ContentReader reader{std::string(file), json};
  std::vector<AnimationClip> out;
  if (!reader.Has("clips")) {
    auto clip = ParseClip(reader, json, fallbackName, error);
    if (!clip) return std::nullopt;
    out.push_back(std::move(*clip));
    return out;
  }
  const std::vector<ContentReader> items = reader.RequireArray("clips");
  // The key is known to exist from the Has check above, which indexing a const JSON object
  // requires.
  const nlohmann::json& rawItems = json["clips"];
  for (size_t i = 0; i < items.size(); ++i) {
    if (!rawItems[i].is_object()) {
      if (error) *error = items[i].FieldMessage({}, "expected an object holding a clip");
      return std::nullopt;
    }
    // Entries of a list must carry a name of their own; fallbackName serves only the single-clip
    // form.
    const std::string name = items[i].RequireString("name");
    if (!reader.Ok()) {
      if (error) *error = reader.Error();
      return std::nullopt;
    }
    auto clip = ParseClip(items[i], rawItems[i], name, error);
    if (!clip) return std::nullopt;
    out.push_back(std::move(*clip));
  }
  // Picks up an error recorded while reading the list itself, even if the loop had no entries to
  // run over.
  if (!reader.Ok()) {
    if (error) *error = reader.Error();
    return std::nullopt;
  }
  return out;
}

std::optional<AnimationClip> AnimationClip::Load(std::string_view name, std::string* error) {
  const std::string resource = "Animations/" + std::string(name);
  auto json = Resources::LoadJson(resource, error);
  if (!json) return std::nullopt;
  auto clip = FromJson(*json, resource + ".json", error);
  if (clip && clip->Name().empty()) clip->SetName(std::string(name));
  return clip;
}

}  // namespace fl
