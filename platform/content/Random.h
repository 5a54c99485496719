#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace fl {

// The game's one shared random source; the same seed gives the same sequence on every run.
class Random {
 public:
  static void Seed(std::uint64_t seed);
  // An integer in [a, b); a when b <= a.
  static int Range(int a, int b);
  // A float in [a, b], both ends included; the ends are swapped when a > b.
  static float Range(float a, float b);
  // A float in [0, 1].
  static float Value();
  // A point uniformly distributed in the unit ball.
  static glm::vec3 InsideUnitSphere();
};

}  // namespace fl
