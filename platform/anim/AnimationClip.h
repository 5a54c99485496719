#pragma once
// A clip of keyed local bone rotations, an optional hips offset, and named events at times.
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/HumanBone.h"
#include "platform/content/Curve.h"
#include "platform/core/Math.h"

namespace fl {

// Rotations are Euler degrees (pitch x, yaw y, roll z, as QuatFromEuler reads them) applied on
// top of each bone's rest rotation; each channel runs through its keys on a smooth curve that
// does not overshoot a key (a key that turns back is held still for a moment). A looping clip
// should key the same pose at 0 and at its length; its curves then pass the seam smoothly.
//
// Content form (content/Animations/<name>.json):
//   {"length": 0.8, "loop": false,
//    "poses": [{"time": 0.0, "bones": {"RightUpperArm": [p, y, r], ..}, "hips": [x, y, z]}, ..],
//    "events": [{"time": 0.3, "name": "Hit"}]}
// Pose times rise strictly and lie in 0..length; a bone keyed in some poses only is
// interpolated between those. "length" defaults to the last pose's time. Other fields (a
// pose's "name", say) are notes for the reader and ignored. A file may also hold
// several clips: {"clips": [{"name": "Idle", ..clip fields..}, ..]}.
class AnimationClip {
 public:
  // A named moment of the clip; when playback passes it the animated object gets the name as
  // a message.
  struct Event {
    float time = 0.0f;
    std::string name;
  };
  // A sampled pose: each bone's rotation on top of its rest rotation and the hips' offset
  // from their rest position.
  struct Pose {
    std::array<Quat, kHumanBoneCount> rotation;
    Vec3 hipsOffset{0.0f};
    Pose() { Reset(); }
    void Reset();
  };
  // Clips are never shorter than this (a zero length would make time and loops meaningless).
  static constexpr float kMinLength = 1e-4f;

  AnimationClip() = default;
  explicit AnimationClip(std::string name, float length = 1.0f, bool loops = false);

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  float Length() const { return length_; }
  void SetLength(float seconds);
  bool Loops() const { return loops_; }
  void SetLoops(bool loops);

  // Sets one bone's keys as (time, Euler degrees); an empty list removes the bone's track.
  void SetRotationKeys(HumanBone bone, std::vector<std::pair<float, Vec3>> keys);
  // Sets the hips offset keys as (time, offset); an empty list removes them.
  void SetHipsOffsetKeys(std::vector<std::pair<float, Vec3>> keys);
  bool HasTrack(HumanBone bone) const { return !Track(bone).keys.empty(); }
  bool HasHipsOffset() const { return !hips_.keys.empty(); }

  // Events stay sorted by time; events at the same time keep the order they were added in.
  void AddEvent(float time, std::string name);
  const std::vector<Event>& Events() const { return events_; }

  // Samples at a clip time (clamped to 0..length). A bone without a track gives the identity.
  Quat SampleRotation(HumanBone bone, float time) const;
  Vec3 SampleHipsOffset(float time) const;
  void Sample(float time, Pose& out) const;

  // Reads a clip from a content file's JSON; `file` names it in errors.
  static std::optional<AnimationClip> FromJson(const nlohmann::json& json, std::string_view file,
                                               std::string* error);
  // Reads a file of one clip or of a "clips" list. A clip without a "name" is named `fallbackName`.
  static std::optional<std::vector<AnimationClip>> ListFromJson(const nlohmann::json& json,
                                                                std::string_view file,
                                                                std::string_view fallbackName,
                                                                std::string* error);
  // Loads content/Animations/<name>.json holding a single clip.
  static std::optional<AnimationClip> Load(std::string_view name, std::string* error);

 private:
  struct Channels {
    std::vector<std::pair<float, Vec3>> keys;
    std::array<Curve, 3> curves;
  };
  const Channels& Track(HumanBone bone) const { return tracks_[static_cast<size_t>(Index(bone))]; }
  void Rebuild(Channels& c) const;
  void RebuildAll();

  std::string name_;
  float length_ = 1.0f;
  bool loops_ = false;
  std::array<Channels, kHumanBoneCount> tracks_;
  Channels hips_;
  std::vector<Event> events_;
};

}  // namespace fl
