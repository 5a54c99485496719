/*
 * Holds one bone object per humanoid kind, with its rest pose in parallel arrays under the same
 * index. Build creates the objects and Adopt finds existing ones; both finish by capturing the
 * rest pose that RestorePose later writes back. A bone slot may be empty.
 */
#include "platform/anim/Skeleton.h"

#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace fl {

Skeleton::Skeleton() {
  // Identity rotation, w first.
  restRotation_.fill(Quat(1.0f, 0.0f, 0.0f, 0.0f));
  restPosition_.fill(Vec3(0.0f));
}

void Skeleton::Build(const SkeletonRig& rig) {
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const HumanBone kind = HumanBoneAt(i);
    const auto parentKind = HumanBoneParent(kind);
    // Parents come first in enumerator order, so the slot is already filled: Chest (index 2) finds
    // Spine (index 1) stored by the previous pass.
    Transform* parent = parentKind ? Bone(*parentKind) : &GetTransform();
    if (!parent) parent = &GetTransform();
    const SkeletonRig::Bone& b = rig[kind];
    Transform* bone = parent->FindChild(b.name);
    if (!bone) bone = &GetScene().CreateObject(b.name, parent).GetTransform();
    // Reused objects are posed too, so the captured rest pose comes from the rig.
    bone->SetLocalPosition(b.offset);
    bone->SetLocalRotation(QuatFromEuler(b.rotation));
    bones_[static_cast<size_t>(i)] = bone;
  }
  CaptureRestPose();
}

int Skeleton::Adopt(const SkeletonRig& rig) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    bones_[static_cast<size_t>(i)] = GetTransform().FindDescendant(rig.bones[static_cast<size_t>(i)].name);
  CaptureRestPose();
  return BoneCount();
}

void Skeleton::SetBone(HumanBone bone, Transform* transform) {
  const size_t i = static_cast<size_t>(Index(bone));
  bones_[i] = transform;
  if (transform) {
    // Only this bone's rest pose is refreshed; passing null empties the slot but leaves its old
    // rest values until the next capture.
    restRotation_[i] = transform->LocalRotation();
    restPosition_[i] = transform->LocalPosition();
  }
}

int Skeleton::BoneCount() const {
  int n = 0;
  for (Transform* b : bones_) n += b ? 1 : 0;
  return n;
}

void Skeleton::CaptureRestPose() {
  for (size_t i = 0; i < bones_.size(); ++i) {
    restRotation_[i] = bones_[i] ? bones_[i]->LocalRotation() : Quat(1.0f, 0.0f, 0.0f, 0.0f);
    restPosition_[i] = bones_[i] ? bones_[i]->LocalPosition() : Vec3(0.0f);
  }
}

void Skeleton::RestorePose() {
  for (size_t i = 0; i < bones_.size(); ++i)
    if (bones_[i]) {
      bones_[i]->SetLocalPosition(restPosition_[i]);
      bones_[i]->SetLocalRotation(restRotation_[i]);
    }
}

}  // namespace fl
