/*
 * Reads a character's description from JSON and builds it in a scene. FromJson fills a
 * CharacterBody with rig, parts, ragdoll settings and own clips, and gives up with a message when
 * a check fails; Load does the same from a content resource. BuildCharacter turns a body into a
 * root object with a Skeleton and a MuscleProfile, plus one object with a Shape for each part.
 * ClipFor maps a shared clip name to the body's own.
 */
#include "platform/anim/CharacterBody.h"

#include <array>
#include <utility>

#include "platform/anim/MuscleProfile.h"
#include "platform/anim/Skeleton.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace fl {

namespace {}  // namespace

std::optional<CharacterBody> CharacterBody::FromJson(const nlohmann::json& json, std::string_view file,
                                                     std::string* error) {
  auto fail = [&](std::string message) -> std::optional<CharacterBody> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  if (!json.is_object()) return fail(std::string(file) + ": expected an object holding a body");
  ContentReader r{std::string(file), json};
  CharacterBody body;
  body.name = r.String("name", body.name);
  // Without a "rig" field the body keeps the rig it was constructed with.
  if (r.Has("rig")) {
    const ContentReader rig = r.RequireChild("rig");
    if (!r.Ok()) return fail(r.Error());
    std::string rigError;
    auto parsed = SkeletonRig::FromJson(rig, &rigError);
    if (!parsed) return fail(rigError);
    body.rig = std::move(*parsed);
  }
  for (const ContentReader& p : r.RequireArray("parts")) {
    Part part;
    part.name = p.RequireString("name");
    const std::string boneName = p.RequireString("bone");
    const std::string primitive = p.String("primitive", "Box");
    part.size = p.RequireVec3("size");
    part.offset = p.Vec3("offset");
    part.rotation = p.Vec3("rotation");
    part.material.baseColor = p.Color("color", part.material.baseColor);
    part.material.emissive = p.Color("emissive", part.material.emissive);
    part.material.smoothness = p.Float("smoothness", part.material.smoothness);
    part.material.unlit = p.Bool("unlit", false);
    part.cornerRadius = p.Float("cornerRadius", part.cornerRadius);
    part.castsShadow = p.Bool("castsShadow", true);
    // Read errors are reported before the bone and primitive names are looked up, so a missing
    // field is not reported as an unknown name.
    if (!r.Ok()) return fail(r.Error());
    const auto bone = HumanBoneFromName(boneName);
    if (!bone)
      return fail(p.FieldMessage("bone", "expected a humanoid bone name, found \"" + boneName + "\""));
    part.bone = *bone;
    const auto kind = PrimitiveFromName(primitive);
    if (!kind)
      return fail(p.FieldMessage(
          "primitive",
          "expected Box, RoundedBox, Sphere, Capsule, Cylinder, Cone or Plane, found \"" + primitive + "\""));
    part.primitive = *kind;
    // Written as a negated test so that NaN fails as well as zero and negative sizes.
    if (!(part.size.x > 0.0f && part.size.y > 0.0f && part.size.z > 0.0f))
      return fail(p.FieldMessage("size", "expected three positive numbers"));
    body.parts.push_back(std::move(part));
  }
  if (!r.Ok()) return fail(r.Error());
  if (r.Has("ragdoll")) {
    const ContentReader g = r.RequireChild("ragdoll");
    body.ragdoll.density = g.Float("density", body.ragdoll.density);
    body.ragdoll.strength = g.Float("strength", body.ragdoll.strength);
    for (const ContentReader& m : g.Array("muscles")) {
      const std::string boneName = m.RequireString("bone");
      const float strength = m.RequireFloat("strength");
      // Leaves the loop for the check below, which reports the error.
      if (!r.Ok()) break;
      const auto bone = HumanBoneFromName(boneName);
      if (!bone)
        return fail(m.FieldMessage("bone", "expected a humanoid bone name, found \"" + boneName + "\""));
      // Bones not listed keep their default strength; a bone listed twice takes the later value.
      body.ragdoll.muscles[static_cast<size_t>(Index(*bone))] = strength;
    }
    if (!r.Ok()) return fail(r.Error());
    if (!(body.ragdoll.density > 0.0f) || !(body.ragdoll.strength > 0.0f))
      return fail(g.FieldMessage("", "expected a positive density and strength"));
  }
  for (const ContentReader& c : r.Array("ownClips")) {
    std::string shared = c.RequireString("for");
    std::string own = c.RequireString("clip");
    if (!r.Ok()) return fail(r.Error());
    // A repeated "for" name takes the later clip.
    body.ownClips[std::move(shared)] = std::move(own);
  }
  if (!r.Ok()) return fail(r.Error());
  return body;
}

// Returns clip itself when there is no entry, so the reference then lives only as long as the
// caller's string; do not keep it after passing a temporary. The lookup goes one step and does not
// look up the own clip in turn.
const std::string& CharacterBody::ClipFor(const std::string& clip) const {
  const auto own = ownClips.find(clip);
  return own == ownClips.end() ? clip : own->second;
}

std::optional<CharacterBody> CharacterBody::Load(std::string_view name, std::string* error) {
  const std::string resource = "Bodies/" + std::string(name);
  auto json = Resources::LoadJson(resource, error);
  if (!json) return std::nullopt;
  // LoadJson took the resource name without an extension; ".json" is added here for the file name
  // FromJson puts in its messages.
  return FromJson(*json, resource + ".json", error);
}

Skeleton& BuildCharacter(Scene& scene, Transform* parent, const CharacterBody& body) {
  SceneObject& root = scene.CreateObject(body.name, parent);
  Skeleton& skeleton = root.AddComponent<Skeleton>();
  // Built before the parts are placed, since they look up their bones in it.
  skeleton.Build(body.rig);
  MuscleProfile& muscles = root.AddComponent<MuscleProfile>();
  muscles.density = body.ragdoll.density;
  // The overall strength scales each bone's own value: 2 overall and 0.5 for a bone give 1.
  for (size_t i = 0; i < muscles.strength.size(); ++i)
    muscles.strength[i] = body.ragdoll.strength * body.ragdoll.muscles[i];
  for (const CharacterBody::Part& part : body.parts) {
    Transform* bone = skeleton.Bone(part.bone);
    // A part whose bone is not found hangs from the root, so its offset and rotation are then
    // relative to the root.
    SceneObject& o = scene.CreateObject(part.name, bone ? bone : &root.GetTransform());
    o.GetTransform().SetLocalPosition(part.offset);
    o.GetTransform().SetLocalRotation(QuatFromEuler(part.rotation));
    Shape& shape = o.AddComponent<Shape>();
    shape.primitive = part.primitive;
    shape.size = part.size;
    shape.material = part.material;
    shape.cornerRadius = part.cornerRadius;
    shape.castsShadow = part.castsShadow;
  }
  return skeleton;
}

}  // namespace fl
