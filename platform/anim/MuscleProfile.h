#pragma once
// How strong a character's muscles are and how heavy its body is, for the ragdoll that follows it.
#include <array>

#include "platform/anim/HumanBone.h"
#include "platform/core/Component.h"

namespace fl {

// Sits on a character's root object (the skeleton's object); a ragdoll hooked to that skeleton
// reads it when it re-initialises.
class MuscleProfile : public Component {
 public:
  // Mass per cubic unit of the body's parts.
  float density = 1000.0f;
  // Every muscle's pull, relative to the solver's usual strength.
  std::array<float, kHumanBoneCount> strength{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,
                                              1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

  float Strength(HumanBone bone) const { return strength[static_cast<size_t>(Index(bone))]; }
};

}  // namespace fl
