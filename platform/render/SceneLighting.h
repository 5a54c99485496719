#pragma once
// How a scene is lit: sky and ground ambient, one sun, a rim light, fog and shadow strength.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

class Engine;
class SkyMaterial;

// Put one on any object of a scene; without one the renderer uses these defaults.
class SceneLighting : public Component {
 public:
  Color skyAmbient{0.5f, 0.55f, 0.66f, 1.0f};     // light from above on upward faces
  Color groundAmbient{0.36f, 0.32f, 0.3f, 1.0f};  // light bounced up onto downward faces
  Vec3 sunDirection{0.45f, 0.8f, -0.4f};          // points from the scene towards the sun
  Color sunColor{1.0f, 0.95f, 0.86f, 1.0f};
  float sunIntensity = 0.7f;
  Color rimColor{1.0f, 1.0f, 1.0f, 1.0f};  // a thin bright edge around shapes
  float rimStrength = 0.3f;
  std::optional<Color> fogColor;  // unset: the sky's horizon colour (no sky: the backdrop)
  float fogStart = 20.0f;         // distance from the camera where fog begins
  float fogEnd = 90.0f;           // distance where shapes are fully fog-coloured
  float shadowStrength = 0.5f;    // darkness of the blob shadows, 0 none .. 1 black

  // The fog colour to use with `sky`; `backdrop` is what shows behind the scene when there
  // is no sky (sky nullptr), the camera's background colour.
  Color FogColor(const SkyMaterial* sky, Color backdrop) const;
  // Unit vector towards the sun; straight up when the direction is zero.
  Vec3 SunDirection() const;

  // The first active lighting of the engine's current scene, else of its persistent scene;
  // nullptr when there is none. Allocates nothing.
  static const SceneLighting* Find(Engine& engine);
};

}  // namespace fl
