#pragma once
// The authored look of a particle burst: how many, how long, how fast, where to, what colour.
#include <optional>
#include <string>
#include <string_view>

#include "platform/content/ContentReader.h"
#include "platform/content/Curve.h"
#include "platform/core/Math.h"

namespace fl {

struct ParticleEffectSettings {
  // How the renderer combines a particle with what is behind it.
  enum class Blend { Additive, Alpha };
  // Where the particles fly: inside a cone around the object's forward, or every way.
  enum class Shape { Cone, Sphere };

  int burstCount = 12;  // particles per Play
  int capacity = 64;    // size of the effect's fixed pool; a burst beyond it reuses the oldest
  float lifetimeMin = 0.2f, lifetimeMax = 0.4f;  // seconds, each particle picks one in range
  float speedMin = 2.0f, speedMax = 4.0f;        // world units per second at birth
  Shape shape = Shape::Cone;
  float coneAngle = 45.0f;                 // degrees between the forward and the widest direction
  float startRadius = 0.0f;                // particles start anywhere in a ball this big around the object
  Vec3 gravity{0.0f, -5.0f, 0.0f};         // world acceleration, units per second squared
  float drag = 0.0f;                       // velocity falls by e^(-drag * seconds)
  float sizeMin = 0.08f, sizeMax = 0.12f;  // start width range, world units
  // Multiplier on the start size over normalised life (0 = birth, 1 = death).
  Curve sizeOverLife = Curve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
  // Colour at birth and at death, blended linearly over life; alpha 0 at the end fades out.
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  Blend blend = Blend::Additive;

  static constexpr int kMaxCapacity = 16384;

  // Reads a description (every field optional, defaults as above). `sizeOverLife` is a
  // curve; without it, `endSizeScale` gives a line from 1 to that value. On failure
  // returns nothing and `error` names the file, the field and what was expected.
  static std::optional<ParticleEffectSettings> FromContent(const ContentReader& reader, std::string* error);
  // Loads content/Effects/<name>.json.
  static std::optional<ParticleEffectSettings> Load(std::string_view name, std::string* error);

  static const char* BlendName(Blend blend);
  static const char* ShapeName(Shape shape);
};

}  // namespace fl
