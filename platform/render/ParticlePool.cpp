/*
 * Keeps the live particles in the first count_ slots of a fixed array: Emit appends until it is
 * full, then overwrites one, and Kill closes gaps from the end.
 */
#include "platform/render/ParticlePool.h"

#include <algorithm>

namespace fl {

void ParticlePool::Reset(int capacity) {
  slots_.assign(static_cast<std::size_t>(std::max(0, capacity)), Particle{});
  count_ = 0;
}

Particle* ParticlePool::Emit() {
  if (slots_.empty()) return nullptr;
  if (count_ < Capacity()) {
    Particle& p = slots_[static_cast<std::size_t>(count_++)];
    p = Particle{};
    return &p;
  }
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < slots_.size(); ++i)
    if (slots_[i].age > slots_[oldest].age) oldest = i;
  ++replaced_;
  slots_[oldest] = Particle{};
  return &slots_[oldest];
}

void ParticlePool::Kill(int index) {
  if (index < 0 || index >= count_) return;
  --count_;
  // The same index now holds another particle, so a loop that kills must visit it again.
  if (index != count_) slots_[static_cast<std::size_t>(index)] = slots_[static_cast<std::size_t>(count_)];
}

}  // namespace fl
