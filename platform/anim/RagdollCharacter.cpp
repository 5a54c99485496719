/*
 * Ties named muscles to the bones of an animated skeleton and leaves moving the bodies to a
 * replaceable solver. Creating muscles and re-binding them both take strengths from the followed
 * character's MuscleProfile when it has one. Both then reset the solver if the component is
 * active; otherwise the reset waits until it is enabled. The solver pointer is set from
 * construction on, which is why it is called without null checks.
 */
#include "platform/anim/RagdollCharacter.h"

#include <optional>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/KinematicRagdollSolver.h"
#include "platform/anim/MuscleProfile.h"
#include "platform/anim/Skeleton.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace fl {

namespace {

// Compares objects rather than names; a null transform matches nothing, even where the skeleton
// has empty bones.
std::optional<HumanBone> BoneOf(const Skeleton& skeleton, const Transform* t) {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (t && skeleton.Bone(HumanBoneAt(i)) == t) return HumanBoneAt(i);
  return std::nullopt;
}

}  // namespace

RagdollCharacter::RagdollCharacter() : solver_(std::make_unique<KinematicRagdollSolver>()) {}
RagdollCharacter::~RagdollCharacter() = default;

RagdollCharacter::Muscle& RagdollCharacter::AddMuscle(std::string name, Transform* body, Transform* target) {
  muscles_.push_back(Muscle{std::move(name), target, body});
  // The reference points into the vector, so adding another muscle can invalidate it.
  return muscles_.back();
}

RagdollCharacter::Muscle* RagdollCharacter::FindMuscle(std::string_view name) {
  // With duplicate names the first muscle added wins.
  for (Muscle& m : muscles_)
    if (m.name == name) return &m;
  return nullptr;
}

void RagdollCharacter::CreateMusclesFor(const Skeleton& skeleton) {
  for (int i = 0; i < kHumanBoneCount; ++i) {
    Transform* bone = skeleton.Bone(HumanBoneAt(i));
    if (!bone) continue;
    const std::string& name = bone->Owner().Name();
    // An existing child of that name is reused, as is an existing muscle below, so a second call
    // re-binds instead of adding duplicates.
    Transform* body = GetTransform().FindChild(name);
    if (!body) body = &GetScene().CreateObject(name, &GetTransform()).GetTransform();
    if (Muscle* m = FindMuscle(name)) {
      m->body = body;
      m->target = bone;
    } else {
      AddMuscle(name, body, bone);
    }
  }
  targetRoot_ = &skeleton.GetTransform();
  if (const MuscleProfile* profile = skeleton.Owner().GetComponent<MuscleProfile>())
    for (int i = 0; i < kHumanBoneCount; ++i)
      if (Muscle* m = skeleton.Bone(HumanBoneAt(i))
                          ? FindMuscle(skeleton.Bone(HumanBoneAt(i))->Owner().Name())
                          : nullptr)
        m->strength = profile->Strength(HumanBoneAt(i));
  // While inactive nothing is moved; OnEnable does the reset later.
  if (IsActive()) solver_->Reset(*this);
}

int RagdollCharacter::Reinitialize() {
  if (targetRoot_) {
    const Skeleton* skeleton = targetRoot_->Owner().GetComponent<Skeleton>();
    for (Muscle& m : muscles_) {
      // Cleared for each muscle, so a name without a match leaves the old target in place. When
      // two bones share a name, the first in enumerator order is taken.
      Transform* found = nullptr;
      if (skeleton) {
        for (int i = 0; i < kHumanBoneCount && !found; ++i) {
          Transform* bone = skeleton->Bone(HumanBoneAt(i));
          if (bone && bone->Owner().Name() == m.name) found = bone;
        }
      } else {
        found = targetRoot_->FindDescendant(m.name);
      }
      if (found) m.target = found;
    }
    // Strengths come from the body now followed; a muscle that is no bone keeps its own.
    if (const MuscleProfile* profile = targetRoot_->Owner().GetComponent<MuscleProfile>())
      for (Muscle& m : muscles_)
        if (const auto bone = skeleton ? BoneOf(*skeleton, m.target) : std::nullopt)
          m.strength = profile->Strength(*bone);
  }
  // Counts targets kept from before as well as new matches, so the result can exceed the number of
  // names found in this call.
  int bound = 0;
  std::string unbound;
  for (const Muscle& m : muscles_) {
    if (m.target)
      ++bound;
    else
      unbound += (unbound.empty() ? "" : ", ") + m.name;
  }
  if (!unbound.empty())
    Log::Warning("Ragdoll '" + Owner().Name() + "': muscles without a target: " + unbound);
  if (IsActive()) solver_->Reset(*this);
  return bound;
}

void RagdollCharacter::SetSolver(std::unique_ptr<RagdollSolver> solver) {
  // Falls back to the kinematic solver on null, which keeps the pointer valid for Step and Solver.
  solver_ = solver ? std::move(solver) : std::make_unique<KinematicRagdollSolver>();
  if (IsActive()) solver_->Reset(*this);
}

void RagdollCharacter::Step(float deltaTime) { solver_->Step(*this, deltaTime); }

void RagdollCharacter::OnEnable() {
  AnimationSystem::Add(*this);
  solver_->Reset(*this);
}

void RagdollCharacter::Strike(const glm::dvec3& worldPoint, Vec3 impulse) {
  if (IsActive()) solver_->Strike(*this, worldPoint, impulse);
}

void RagdollCharacter::OnDisable() {
  // Muscles and their targets are kept, so OnEnable can start again from them.
  AnimationSystem::Remove(*this);
  solver_->Deactivate(*this);
}

}  // namespace fl
