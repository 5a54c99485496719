#include "platform/ParticleSystem.h"

namespace fl {

void ParticleSystem::Step(Engine&) {}

}  // namespace fl
