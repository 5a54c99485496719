#pragma once
// A named mono sound: float samples at a sample rate.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace fl {

// Copies are cheap and share the samples; a voice that plays a clip keeps the samples
// alive until it has finished, even if every copy of the clip is gone.
class AudioClip {
 public:
  using SharedSampleData = std::shared_ptr<const std::vector<float>>;

  AudioClip() = default;
  // Samples that are not finite numbers are stored as 0; a sample rate below 1 counts as 48000.
  AudioClip(std::string name, int sampleRate, std::vector<float> samples);
  // A clip whose samples are not made yet: `make` gives them (or nullptr: an empty clip) the
  // first time any copy of the clip is asked for its samples or length, and never again.
  static AudioClip Deferred(std::string name, int sampleRate, std::function<SharedSampleData()> make);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int FrameCount() const {
    const SharedSampleData& s = SharedSamples();
    return s ? static_cast<int>(s->size()) : 0;
  }
  float Duration() const { return static_cast<float>(FrameCount()) / static_cast<float>(sampleRate_); }
  bool Empty() const { return FrameCount() == 0; }
  std::span<const float> Samples() const {
    const SharedSampleData& s = SharedSamples();
    return s ? std::span<const float>(*s) : std::span<const float>();
  }
  const SharedSampleData& SharedSamples() const { return deferred_ ? deferred_->Get() : samples_; }
  // False only for a deferred clip whose samples have not been asked for yet.
  bool IsMade() const { return !deferred_ || deferred_->made; }

 private:
  struct DeferredSamples {
    const SharedSampleData& Get();
    std::once_flag once;
    std::function<SharedSampleData()> make;
    SharedSampleData samples;
    std::atomic<bool> made{false};
  };

  std::string name_;
  int sampleRate_ = 48000;
  SharedSampleData samples_;
  std::shared_ptr<DeferredSamples> deferred_;
};

}  // namespace fl
