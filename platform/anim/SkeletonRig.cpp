/*
 * Provides the default humanoid rig and reads variations of it from content. A file needs to list
 * only what differs, since reading starts from the default and lays the listed fields over it. A
 * failure returns no rig, and the message is written only if the caller passed somewhere to put
 * it.
 */
#include "platform/anim/SkeletonRig.h"

#include "platform/content/ContentReader.h"

namespace fl {

namespace {}  // namespace

SkeletonRig SkeletonRig::Default() {
  SkeletonRig rig;
  // Offsets are relative to the parent bone, so heights add up along the chain: the head sits at
  // 0.95 + 0.10 + 0.20 + 0.28 = 1.53, a foot at 0.95 - 0.05 - 0.43 - 0.42 = 0.05.
  auto set = [&](HumanBone b, Vec3 offset) {
    rig[b].name = std::string(HumanBoneName(b));
    rig[b].offset = offset;
  };
  set(HumanBone::Hips, {0.0f, 0.95f, 0.0f});
  set(HumanBone::Spine, {0.0f, 0.10f, 0.0f});
  set(HumanBone::Chest, {0.0f, 0.20f, 0.0f});
  set(HumanBone::Head, {0.0f, 0.28f, 0.0f});
  set(HumanBone::LeftUpperArm, {-0.22f, 0.19f, 0.0f});
  set(HumanBone::LeftLowerArm, {0.0f, -0.28f, 0.0f});
  set(HumanBone::LeftHand, {0.0f, -0.26f, 0.0f});
  set(HumanBone::RightUpperArm, {0.22f, 0.19f, 0.0f});
  set(HumanBone::RightLowerArm, {0.0f, -0.28f, 0.0f});
  set(HumanBone::RightHand, {0.0f, -0.26f, 0.0f});
  set(HumanBone::LeftUpperLeg, {-0.11f, -0.05f, 0.0f});
  set(HumanBone::LeftLowerLeg, {0.0f, -0.43f, 0.0f});
  set(HumanBone::LeftFoot, {0.0f, -0.42f, 0.0f});
  set(HumanBone::RightUpperLeg, {0.11f, -0.05f, 0.0f});
  set(HumanBone::RightLowerLeg, {0.0f, -0.43f, 0.0f});
  set(HumanBone::RightFoot, {0.0f, -0.42f, 0.0f});
  return rig;
}

std::optional<SkeletonRig> SkeletonRig::FromJson(const ContentReader& reader, std::string* error) {
  SkeletonRig rig = Default();
  const float scale = reader.Float("scale", 1.0f);
  // Written as a negated comparison so that NaN is refused along with zero and negatives.
  if (reader.Ok() && !(scale > 0.0f)) {
    if (error) *error = reader.FieldMessage("scale", "expected a positive number");
    return std::nullopt;
  }
  // Scaling comes before the listed bones, so their own offsets are taken as written: at scale 2
  // the default head offset becomes 0.56, while a listed 0.3 stays 0.3.
  for (auto& b : rig.bones) b.offset *= scale;
  for (const ContentReader& entry : reader.Array("bones")) {
    const std::string boneName = entry.RequireString("bone");
    // Leaves the loop so that the check after it reports the reader's own message.
    if (!reader.Ok()) break;
    const auto bone = HumanBoneFromName(boneName);
    if (!bone) {
      if (error)
        *error = entry.FieldMessage("bone", "expected a humanoid bone name, found \"" + boneName + "\"");
      return std::nullopt;
    }
    Bone& b = rig[*bone];
    // The current values serve as fallbacks, so omitted fields keep them and a bone listed twice
    // builds on its earlier entry.
    b.name = entry.String("name", b.name);
    b.offset = entry.Vec3("offset", b.offset);
    b.rotation = entry.Vec3("rotation", b.rotation);
    if (reader.Ok() && b.name.empty()) {
      if (error) *error = entry.FieldMessage("name", "expected a non-empty name");
      return std::nullopt;
    }
  }
  if (!reader.Ok()) {
    if (error) *error = reader.Error();
    return std::nullopt;
  }
  return rig;
}

}  // namespace fl
