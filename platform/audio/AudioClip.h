#pragma once
// A named mono sound: float samples at a sample rate.
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fl {

// Copies are cheap and share the samples; a voice that plays a clip keeps the samples
// alive until it has finished, even if every copy of the clip is gone.
class AudioClip {
 public:
  AudioClip() = default;
  // Samples that are not finite numbers are stored as 0; a sample rate below 1 counts as 48000.
  AudioClip(std::string name, int sampleRate, std::vector<float> samples);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int FrameCount() const { return samples_ ? static_cast<int>(samples_->size()) : 0; }
  float Duration() const { return static_cast<float>(FrameCount()) / static_cast<float>(sampleRate_); }
  bool Empty() const { return FrameCount() == 0; }
  std::span<const float> Samples() const {
    return samples_ ? std::span<const float>(*samples_) : std::span<const float>();
  }
  const std::shared_ptr<const std::vector<float>>& SharedSamples() const { return samples_; }

 private:
  std::string name_;
  int sampleRate_ = 48000;
  std::shared_ptr<const std::vector<float>> samples_;
};

}  // namespace fl
