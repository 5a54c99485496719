/*
 * Copies each target's world pose straight onto its body, so the ragdoll mirrors the animation
 * without physics.
 */
#include "platform/anim/KinematicRagdollSolver.h"

#include "platform/anim/RagdollCharacter.h"
#include "platform/core/Transform.h"

namespace fl {

// Step ignores its time argument, so zero still places everything fully.
void KinematicRagdollSolver::Reset(RagdollCharacter& ragdoll) { Step(ragdoll, 0.0f); }

void KinematicRagdollSolver::Step(RagdollCharacter& ragdoll, float) {
  for (const RagdollCharacter::Muscle& m : ragdoll.Muscles())
    if (m.body && m.target && m.body != m.target)
      m.body->SetPositionAndRotation(m.target->Position(), m.target->Rotation());
  // Positions are recorded after all bodies are placed.
  for (RagdollCharacter::Muscle& m : ragdoll.Muscles())
    if (m.target) m.animatedPosition = m.simulatedPosition = m.target->Position();
}

}  // namespace fl
