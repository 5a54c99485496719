/*
 * Builds clips from samples at hand, or from a function that runs on the first request and whose
 * result all copies then share.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>

namespace fl {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(sampleRate >= 1 ? sampleRate : 48000) {
  for (float& s : samples)
    if (!std::isfinite(s)) s = 0.0f;
  samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
}

AudioClip AudioClip::Deferred(std::string name, int sampleRate, std::function<SharedSampleData()> make) {
  AudioClip clip;
  clip.name_ = std::move(name);
  clip.sampleRate_ = sampleRate >= 1 ? sampleRate : 48000;
  clip.deferred_ = std::make_shared<DeferredSamples>();
  clip.deferred_->make = std::move(make);
  return clip;
}

const AudioClip::SharedSampleData& AudioClip::DeferredSamples::Get() {
  // Concurrent first callers wait until the one run has finished, so each sees the finished
  // samples.
  std::call_once(once, [this] {
    if (make) samples = make();
    // Dropping the function frees whatever it captured.
    make = nullptr;
    made = true;
  });
  return samples;
}

}  // namespace fl
