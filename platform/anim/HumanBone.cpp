/*
 * Turns bone kinds into names and back through the shared name table, and gives each kind's fixed
 * parent. The enum, the bone count, the name table and the parent switch must change together,
 * with a parent listed before its children, because skeletons are built in one pass over that
 * order.
 */
#include "platform/anim/HumanBone.h"

namespace fl {

std::string_view HumanBoneName(HumanBone bone) {
  const int i = Index(bone);
  // HumanBoneAt casts any integer unchecked, so an index outside the table gives an empty view
  // here instead of a read past its end.
  return i >= 0 && i < kHumanBoneCount ? kHumanBoneNames[static_cast<size_t>(i)] : std::string_view{};
}

std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (kHumanBoneNames[static_cast<size_t>(i)] == name) return HumanBoneAt(i);
  return std::nullopt;
}

std::optional<HumanBone> HumanBoneParent(HumanBone bone) {
  switch (bone) {
    case HumanBone::Hips:
      return std::nullopt;
    case HumanBone::Spine:
      return HumanBone::Hips;
    case HumanBone::Chest:
      return HumanBone::Spine;
    case HumanBone::Head:
      return HumanBone::Chest;
    case HumanBone::LeftUpperArm:
      return HumanBone::Chest;
    case HumanBone::LeftLowerArm:
      return HumanBone::LeftUpperArm;
    case HumanBone::LeftHand:
      return HumanBone::LeftLowerArm;
    case HumanBone::RightUpperArm:
      return HumanBone::Chest;
    case HumanBone::RightLowerArm:
      return HumanBone::RightUpperArm;
    case HumanBone::RightHand:
      return HumanBone::RightLowerArm;
    case HumanBone::LeftUpperLeg:
      return HumanBone::Hips;
    case HumanBone::LeftLowerLeg:
      return HumanBone::LeftUpperLeg;
    case HumanBone::LeftFoot:
      return HumanBone::LeftLowerLeg;
    case HumanBone::RightUpperLeg:
      return HumanBone::Hips;
    case HumanBone::RightLowerLeg:
      return HumanBone::RightUpperLeg;
    case HumanBone::RightFoot:
      return HumanBone::RightLowerLeg;
  }
  // Reached only by a value that is no enumerator; like the hips, it has no parent.
  return std::nullopt;
}

}  // namespace fl
