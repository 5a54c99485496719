#include "platform/audio/AudioClip.h"

#include <cmath>

namespace fl {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate >= 1 ? sampleRate : 48000) {
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0.0f;
  samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
}

}  // namespace fl
