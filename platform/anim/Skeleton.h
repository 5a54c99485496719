#pragma once
// A humanoid bone hierarchy of child objects under its object, looked up by kind.
#include <array>

#include "platform/anim/HumanBone.h"
#include "platform/anim/SkeletonRig.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

// The bone objects belong to the skeleton: remove them only together with its object.
class Skeleton : public Component {
 public:
  Skeleton();

  // Creates the bone objects from the rig (reusing a bone object of the same name already at
  // its place), places them at their rest pose and captures it.
  void Build(const SkeletonRig& rig = SkeletonRig::Default());
  // Takes existing descendants named as the rig's bones and captures their current pose as
  // the rest pose. Returns how many bones were found; the missing ones stay empty.
  int Adopt(const SkeletonRig& rig = SkeletonRig::Default());

  // The bone of that kind, or nullptr when the skeleton has none.
  Transform* Bone(HumanBone bone) const { return bones_[static_cast<size_t>(Index(bone))]; }
  void SetBone(HumanBone bone, Transform* transform);
  int BoneCount() const;

  // Remembers every bone's local position and rotation as the rest pose.
  void CaptureRestPose();
  // Puts every bone back to its rest pose.
  void RestorePose();
  Quat RestRotation(HumanBone bone) const { return restRotation_[static_cast<size_t>(Index(bone))]; }
  Vec3 RestPosition(HumanBone bone) const { return restPosition_[static_cast<size_t>(Index(bone))]; }

 private:
  std::array<Transform*, kHumanBoneCount> bones_{};
  std::array<Quat, kHumanBoneCount> restRotation_;
  std::array<Vec3, kHumanBoneCount> restPosition_;
};

}  // namespace fl
