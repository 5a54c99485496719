#pragma once
// The registry of the fight's particle effects: each type has one effect placed in the
// scene, which a request moves to a world position (and rotation) and plays.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class ParticleEffect;
}

class ParticleManager : public fl::Component {
 public:
  enum class ParticleType { lightP = 0, heavyP = 1, lightE = 2, heavyE = 3, kick = 4, upgrade = 5 };
  static constexpr std::array<std::string_view, 6> kParticleTypeNames{"lightP", "heavyP", "lightE",
                                                                      "heavyE", "kick",   "upgrade"};
  // The name of a type ("" for a value outside the table).
  static std::string_view ParticleTypeName(ParticleType type);

  // One registry entry: a type and the effect that plays for it.
  struct ParticleClass {
    std::string name;
    ParticleType particleType = ParticleType::lightP;
    fl::ParticleEffect* particleSystem = nullptr;
  };

  // The single instance of the game scene; cleared when it goes.
  static ParticleManager* scr;

  std::vector<ParticleClass> particleClasses;

  // Moves the type's effect to the world position, keeping its rotation, and plays it.
  void PlayParticle(ParticleType particleType, fl::Vec3 worldPosition);
  // The same, also turning the effect to the world rotation first.
  void PlayParticle(ParticleType particleType, fl::Vec3 worldPosition, fl::Quat worldRotation);
  // The same at a world position given in double, exact far from the world's zero.
  void PlayParticle(ParticleType particleType, const glm::dvec3& worldPosition);
  void PlayParticle(ParticleType particleType, const glm::dvec3& worldPosition, fl::Quat worldRotation);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  // The first entry of the type, or nullptr.
  ParticleClass* GetParticleClass(ParticleType particleType);
  // The entry's effect, or nullptr after logging the content error once per type.
  fl::ParticleEffect* EffectFor(ParticleType particleType);

  unsigned reported_ = 0;
};
