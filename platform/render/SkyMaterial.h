#pragma once
// The scene's sky: a gradient from the ground-side colour through the horizon to the zenith.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

class Engine;

// Put one on any object of a scene to give it a sky; the game sets one per environment.
// The renderer draws it behind everything, fades distant shapes into it and clears with
// its horizon colour.
class SkyMaterial : public Component {
 public:
  Color top{0.34f, 0.6f, 0.96f, 1.0f};      // straight up
  Color horizon{0.86f, 0.93f, 1.0f, 1.0f};  // level with the eye
  Color bottom{0.6f, 0.66f, 0.76f, 1.0f};   // straight down
  // How quickly the colour leaves the horizon: 1 is an even blend over the elevation,
  // larger keeps the horizon colour to a thinner band and more of the sky at top or bottom.
  float horizonSpread = 3.0f;

  // The colour seen looking along `direction` (need not be unit length).
  Color ColorToward(Vec3 direction) const;

  // The first active sky of the engine's current scene, else of its persistent scene;
  // nullptr when there is none. Allocates nothing.
  static const SkyMaterial* Find(Engine& engine);
};

}  // namespace fl
