#pragma once
// An active ragdoll: bodies driven by muscles towards the bones of an animated skeleton.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/RagdollSolver.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

class Skeleton;

// It acts only while it is active: switching its object on starts the bodies again from their
// targets, switching it off leaves them where they are. Each frame, after the animators, the
// solver (kinematic unless another is set) moves the bodies. Targets and bodies are borrowed:
// re-bind (Reinitialize) before the objects they belong to are removed.
class RagdollCharacter : public Component {
 public:
  // One driven body and the animated bone it follows; bound to targets by its name.
  struct Muscle {
    std::string name;
    Transform* target = nullptr;
    Transform* body = nullptr;
    // How hard the muscle pulls its body towards the target (1: the body's usual strength).
    float strength = 1.0f;
    // Where the target and the body stood after the last step, relative to the solver's
    // origin (world positions for the kinematic solver).
    Vec3 animatedPosition{0.0f};
    Vec3 simulatedPosition{0.0f};
  };

  RagdollCharacter();
  ~RagdollCharacter() override;

  std::vector<Muscle>& Muscles() { return muscles_; }
  const std::vector<Muscle>& Muscles() const { return muscles_; }
  Muscle& AddMuscle(std::string name, Transform* body, Transform* target = nullptr);
  Muscle* FindMuscle(std::string_view name);
  // Makes one body object per bone of the skeleton under this object, named as the bone (in
  // bone order, flat under this object), with a muscle each following that bone; the target
  // root becomes the skeleton's object.
  void CreateMusclesFor(const Skeleton& skeleton);

  // The animated skeleton's root object the muscles' targets are found under.
  Transform* TargetRoot() const { return targetRoot_; }
  void SetTargetRoot(Transform* root) { targetRoot_ = root; }

  // Re-binds after a change of targets: each muscle whose name is a bone object of the
  // target root (a skeleton's bones when it has one, else any descendant) targets it; a
  // muscle without a match keeps its target. Then the bodies start again from their targets.
  // Returns how many muscles have a target; the ones without are logged.
  int Reinitialize();

  RagdollSolver& Solver() { return *solver_; }
  // Replaces the solver (nullptr restores the kinematic one).
  void SetSolver(std::unique_ptr<RagdollSolver> solver);

  // One frame; the animation step calls it after the animators.
  void Step(float deltaTime);
  // A strike pushing the body segment nearest `worldPoint` (world units in double, so that it
  // is exact far from the origin); ignored while switched off.
  void Strike(const glm::dvec3& worldPoint, Vec3 impulse);

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<Muscle> muscles_;
  Transform* targetRoot_ = nullptr;
  std::unique_ptr<RagdollSolver> solver_;
};

}  // namespace fl
