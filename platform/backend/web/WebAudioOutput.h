#pragma once
// The browser's sound: a Web Audio node that pulls the mix on the page's thread, started on
// the first touch, click or key as browsers require.
#include "platform/audio/AudioOutput.h"

namespace fl {

class WebAudioOutput : public AudioOutput {
 public:
  WebAudioOutput() = default;
  WebAudioOutput(const WebAudioOutput&) = delete;
  WebAudioOutput& operator=(const WebAudioOutput&) = delete;
  ~WebAudioOutput() override { Close(); }

  bool Open(AudioMixer& mixer) override;
  void Close() override;
  bool PlaysSound() const override { return mixer_ != nullptr; }

  // Fills `frames` stereo frames from the open mixer, silence when none is open.
  static void Mix(float* interleavedStereo, int frames);

 private:
  AudioMixer* mixer_ = nullptr;
};

}  // namespace fl
