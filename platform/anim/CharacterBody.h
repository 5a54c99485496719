#pragma once
// A segmented character as data: a rig plus primitive body parts attached to its bones.
#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/HumanBone.h"
#include "platform/anim/SkeletonRig.h"
#include "platform/core/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Shape.h"

namespace fl {

class Scene;
class Skeleton;
class Transform;

// Content form (content/Bodies/<name>.json):
//   {"name": "Fighter", "rig": {..as SkeletonRig reads it..},
//    "parts": [{"name": "Torso", "bone": "Chest", "primitive": "RoundedBox",
//               "size": [x, y, z], "offset": [x, y, z], "rotation": [p, y, r],
//               "color": [r, g, b], "emissive": [r, g, b], "smoothness": 0.3,
//               "cornerRadius": 0.05, "castsShadow": true}, ..],
//    "ragdoll": {"density": 1000, "strength": 1, "muscles": [{"bone": "Head", "strength": 1.2}, ..]},
//    "ownClips": [{"for": "Die", "clip": "DieLow"}, ..]}
// Give parts names of their own: bone objects are looked up by name.
struct CharacterBody {
  struct Part {
    std::string name;
    HumanBone bone = HumanBone::Hips;
    Shape::Primitive primitive = Shape::Primitive::Box;
    Vec3 size{0.1f};      // as Shape reads it for the primitive
    Vec3 offset{0.0f};    // local position on the bone
    Vec3 rotation{0.0f};  // local rotation on the bone, Euler degrees
    Material material;
    float cornerRadius = 0.05f;
    bool castsShadow = true;
  };

  // How the ragdoll that follows this body moves: part density and muscle strengths.
  struct Ragdoll {
    float density = 1000.0f;
    float strength = 1.0f;  // every muscle's pull, times its own entry below
    std::array<float, kHumanBoneCount> muscles{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                               1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  };

  std::string name = "Character";
  SkeletonRig rig = SkeletonRig::Default();
  std::vector<Part> parts;
  Ragdoll ragdoll;
  // Clips this body plays in place of shared ones (shared clip name, its own clip name): for a
  // body whose size the shared clip does not fit, such as a heavy body lying down.
  std::map<std::string, std::string, std::less<>> ownClips;

  // The name of the clip this body plays where an animator names `clip`.
  const std::string& ClipFor(const std::string& clip) const;

  // Reads a body; `file` names it in errors. On failure returns nothing and says what was wrong.
  static std::optional<CharacterBody> FromJson(const nlohmann::json& json, std::string_view file,
                                               std::string* error);
  // Loads content/Bodies/<name>.json.
  static std::optional<CharacterBody> Load(std::string_view name, std::string* error);
};

// Creates the character under `parent` (nullptr: a root object) in `scene`: an object named
// after the body carrying a Skeleton built from the rig and its MuscleProfile, and under each part's bone an
// object with a Shape. Returns the skeleton; its object is the character's root.
Skeleton& BuildCharacter(Scene& scene, Transform* parent, const CharacterBody& body);

}  // namespace fl
