#pragma once
// How a ragdoll character's bodies follow their muscles' targets: the seam where a physical
// simulation plugs in.
namespace fl {

class RagdollCharacter;

class RagdollSolver {
 public:
  virtual ~RagdollSolver() = default;
  // The ragdoll was switched on or re-initialised: its bodies start again from their targets.
  virtual void Reset(RagdollCharacter& ragdoll) = 0;
  // Moves the bodies one frame of `deltaTime` game seconds towards their targets.
  virtual void Step(RagdollCharacter& ragdoll, float deltaTime) = 0;
};

}  // namespace fl
