#pragma once
// Fixed-capacity storage for the live particles of one effect.
#include <span>
#include <vector>

#include "platform/render/Particle.h"

namespace fl {

// Live particles are kept packed at the front, in no particular order. Only Reset
// allocates; emitting and retiring never do. When the pool is full, a new particle takes
// the slot of the oldest live one (the largest age), so a fresh burst always shows.
class ParticlePool {
 public:
  ParticlePool() = default;
  explicit ParticlePool(int capacity) { Reset(capacity); }

  // Sets the capacity (negative counts as 0) and drops every particle.
  void Reset(int capacity);
  int Capacity() const { return static_cast<int>(slots_.size()); }
  int Count() const { return count_; }
  bool Full() const { return count_ == Capacity(); }

  // A slot for a new particle, reset to defaults: a free one, else the oldest live
  // particle's. nullptr only when the capacity is 0.
  Particle* Emit();
  // Retires the particle at `index` (< Count()); the last live particle moves into its slot.
  void Kill(int index);
  void Clear() { count_ = 0; }

  std::span<Particle> Live() { return {slots_.data(), static_cast<std::size_t>(count_)}; }
  std::span<const Particle> Live() const { return {slots_.data(), static_cast<std::size_t>(count_)}; }
  // Live particles overwritten so far because the pool was full.
  long long ReplacedCount() const { return replaced_; }

 private:
  std::vector<Particle> slots_;
  int count_ = 0;
  long long replaced_ = 0;
};

}  // namespace fl
