#pragma once
// The bones of a humanoid skeleton by kind, with their names and parents.
#include <array>
#include <optional>
#include <string_view>

namespace fl {

enum class HumanBone {
  Hips,
  Spine,
  Chest,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
};

inline constexpr int kHumanBoneCount = 16;

// Name table, in enumerator order; also the default name of each bone's scene object.
inline constexpr std::array<std::string_view, kHumanBoneCount> kHumanBoneNames{
    "Hips",     "Spine",         "Chest",         "Head",      "LeftUpperArm", "LeftLowerArm",
    "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg", "LeftLowerLeg",
    "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot"};

inline constexpr int Index(HumanBone bone) { return static_cast<int>(bone); }
inline constexpr HumanBone HumanBoneAt(int index) { return static_cast<HumanBone>(index); }
std::string_view HumanBoneName(HumanBone bone);
// The bone with that name (exact, case-sensitive), or nothing.
std::optional<HumanBone> HumanBoneFromName(std::string_view name);
// The bone this one hangs from; nothing for the hips, which hang from the skeleton's object.
// Every parent comes before its children in enumerator order.
std::optional<HumanBone> HumanBoneParent(HumanBone bone);

}  // namespace fl
