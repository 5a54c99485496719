#pragma once
// How a ragdoll character's bodies follow their muscles' targets: the seam where a physical
// simulation plugs in.
#include "platform/core/Math.h"

namespace fl {

class RagdollCharacter;

class RagdollSolver {
 public:
  virtual ~RagdollSolver() = default;
  // The ragdoll was switched on or re-initialised: its bodies start again from their targets.
  virtual void Reset(RagdollCharacter& ragdoll) = 0;
  // Moves the bodies one frame of `deltaTime` game seconds towards their targets.
  virtual void Step(RagdollCharacter& ragdoll, float deltaTime) = 0;
  // The ragdoll was switched off: its bodies leave the simulation until the next reset.
  virtual void Deactivate(RagdollCharacter&) {}
  // A strike at `worldPoint` pushing with `impulse` (mass times velocity, world axes); a
  // solver without physics ignores it.
  virtual void Strike(RagdollCharacter&, const glm::dvec3& /*worldPoint*/, Vec3 /*impulse*/) {}
  // The world point that the muscles' recorded positions are relative to.
  virtual Vec3 Origin() const { return Vec3(0.0f); }
};

}  // namespace fl
