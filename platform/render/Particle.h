#pragma once
// One live particle of an effect, in world space.
#include "platform/core/Math.h"

namespace fl {

// What the particle step moves and the renderer draws as a camera-facing quad.
struct Particle {
  Vec3 position{0.0f};  // world; rounds far from the world's zero, so drawing uses `offset`
  Vec3 offset{0.0f};    // from its effect's Anchor(), exact wherever the effect stands
  Vec3 velocity{0.0f};
  Color color{1.0f};
  float size = 0.0f;       // current width of the quad, world units
  float startSize = 0.0f;  // width at birth; size = startSize * size-over-life
  float age = 0.0f;        // seconds since birth
  float lifetime = 1.0f;   // seconds it lives; it is removed at the first step with age >= lifetime
};

}  // namespace fl
