#pragma once
// Where the mix goes: an audio device, or a recorder when there is none.
#include "platform/audio/AudioClip.h"

namespace fl {

class AudioMixer;

// A device output opens its device at the mixer's sample rate, float stereo, and calls
// AudioMixer::Mix from the device's callback until Close. The game thread calls Open,
// Close and SoundStarted; only Mix runs on the device's thread.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts pulling from `mixer`, which outlives the output until Close returns. False
  // when there is no device to play on.
  virtual bool Open(AudioMixer& mixer) = 0;
  // Stops pulling; once this returns the mixer is not touched again.
  virtual void Close() = 0;
  // True when sound is heard (a device is open).
  virtual bool PlaysSound() const = 0;
  // Told about every sound started, with its final volume and pitch; `oneShot` is false
  // for a source's own clip. The default ignores it.
  virtual void SoundStarted(const AudioClip& clip, float volume, float pitch, bool oneShot) {}
};

}  // namespace fl
