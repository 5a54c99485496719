/*
 * Defines the per-frame animation step with an empty body, leaving the engine unchanged.
 */
#include "platform/AnimationSystem.h"

namespace fl {

void AnimationSystem::Step(Engine&) {}

}  // namespace fl
