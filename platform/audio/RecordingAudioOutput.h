#pragma once
// The output used without an audio device: nothing is heard, every started sound is recorded.
#include <cstddef>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/PlayedSound.h"

namespace fl {

class RecordingAudioOutput : public AudioOutput {
 public:
  // The record holds at most this many sounds; past it the older half is dropped, so a long
  // headless run does not grow without end.
  static constexpr std::size_t kMaxRecorded = 2048;

  bool Open(AudioMixer& mixer) override;
  void Close() override;
  bool PlaysSound() const override { return false; }
  void SoundStarted(const AudioClip& clip, float volume, float pitch, bool oneShot) override;

  // The recorded sounds, oldest first (the most recent ones after a long run).
  const std::vector<PlayedSound>& Played() const { return played_; }
  // How many recorded sounds used this clip.
  int Count(const std::string& clip) const;
  void Clear() { played_.clear(); }

  // Pulls `frames` frames from the open mixer as a device would (for measuring the mix
  // headless); writes silence when closed.
  void Render(float* interleavedStereo, int frames);

 private:
  AudioMixer* mixer_ = nullptr;
  std::vector<PlayedSound> played_;
};

}  // namespace fl
