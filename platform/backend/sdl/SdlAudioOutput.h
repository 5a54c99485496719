#pragma once
// The audio device output: SDL's default playback device, pulling the mix from its callback.
#include <cstdint>
#include <string>

#include "platform/audio/AudioOutput.h"

namespace fl {

// Opens the device as float stereo at the mixer's rate with a short buffer (about 512
// frames); SDL converts when the device wants another format. Open fails (and the game
// falls back to recording) when there is no device, or when only SDL's silent drivers
// ("dummy", "disk") are there, since nothing would be heard.
class SdlAudioOutput : public AudioOutput {
 public:
  static constexpr int kBufferFrames = 512;

  SdlAudioOutput() = default;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;
  ~SdlAudioOutput() override;

  bool Open(AudioMixer& mixer) override;
  // Stops the device; SDL waits for a callback in progress, so the mixer is not touched
  // once this returns.
  void Close() override;
  bool PlaysSound() const override { return device_ != 0; }

  // Why the last Open failed, "" after a successful one.
  const std::string& OpenError() const { return openError_; }
  // The driver and format the device was opened with, e.g. "pulseaudio, 48000 Hz, 512 frames".
  const std::string& Description() const { return description_; }

 private:
  static void Callback(void* self, std::uint8_t* stream, int length);

  AudioMixer* mixer_ = nullptr;
  std::uint32_t device_ = 0;
  bool audioStarted_ = false;
  std::string openError_;
  std::string description_;
};

}  // namespace fl
