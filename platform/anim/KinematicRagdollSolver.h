#pragma once
// The simplest ragdoll solver: every body takes its target's world position and rotation.
#include "platform/anim/RagdollSolver.h"

namespace fl {

class KinematicRagdollSolver : public RagdollSolver {
 public:
  void Reset(RagdollCharacter& ragdoll) override;
  // Bodies are placed in muscle order, so list a parent body's muscle before its children's.
  void Step(RagdollCharacter& ragdoll, float deltaTime) override;
};

}  // namespace fl
