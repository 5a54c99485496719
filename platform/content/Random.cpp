#include "platform/content/Random.h"

#include <cmath>
#include <utility>

namespace fl {
namespace {

// splitmix64: small, fast and fully determined by its 64-bit state.
std::uint64_t g_state = 0x2545F4914F6CDD1DULL;

std::uint64_t Next() {
  std::uint64_t z = (g_state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// A uniform integer in [0, bound) without modulo bias.
std::uint64_t Below(std::uint64_t bound) {
  std::uint64_t limit = -bound % bound;  // 2^64 mod bound
  for (;;) {
    std::uint64_t r = Next();
    if (r >= limit) return r % bound;
  }
}

}  // namespace

void Random::Seed(std::uint64_t seed) { g_state = seed; }

int Random::Range(int a, int b) {
  if (b <= a) return a;
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(Below(span)));
}

float Random::Value() {
  // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
  return static_cast<float>(Next() >> 40) / 16777215.0f;
}

float Random::Range(float a, float b) {
  if (a > b) std::swap(a, b);
  float r = a + (b - a) * Value();
  // Rounding may step just past an end; keep the result inside [a, b].
  if (r < a) r = a;
  if (r > b) r = b;
  return r;
}

glm::vec3 Random::InsideUnitSphere() {
  for (;;) {
    glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
    if (len2 <= 1.0f) return p;
  }
}

}  // namespace fl
