#pragma once
// Where each bone of a humanoid skeleton sits on its parent: the data a skeleton is built from.
#include <array>
#include <optional>
#include <string>

#include "platform/anim/HumanBone.h"
#include "platform/core/Math.h"

namespace fl {

class ContentReader;

// The character faces +z with +y up; its right hand is on the +x side. Every bone's rest
// rotation is given in Euler degrees on its parent; the defaults leave them all at zero,
// so a clip's rotations are read on axes that match the character's.
struct SkeletonRig {
  struct Bone {
    std::string name;     // the bone object's name (muscles of a ragdoll bind by it)
    Vec3 offset{0.0f};    // local position on the parent bone (the hips: on the skeleton's object)
    Vec3 rotation{0.0f};  // rest rotation, Euler degrees
  };

  std::array<Bone, kHumanBoneCount> bones;

  Bone& operator[](HumanBone b) { return bones[static_cast<size_t>(Index(b))]; }
  const Bone& operator[](HumanBone b) const { return bones[static_cast<size_t>(Index(b))]; }

  // A stylised fighter about 1.8 units tall standing on y = 0, arms hanging at its sides.
  static SkeletonRig Default();
  // Reads {"scale": s, "bones": [{"bone": "Hips", "name": .., "offset": [x, y, z],
  // "rotation": [p, y, r]}, ..]}: the default rig's offsets times scale, then each listed
  // bone's fields over it. On failure returns nothing and names the file and field.
  static std::optional<SkeletonRig> FromJson(const ContentReader& reader, std::string* error);
};

}  // namespace fl
