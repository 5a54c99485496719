#pragma once
// A sound emitter on a scene object: its own clip, and one-shots layered on top.
#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Component.h"

namespace fl {

// Volume, pitch and mute apply to everything the source is sounding, including clips
// already playing. Plays on the mixer of `Audio`; while the component is not active it
// plays nothing, and it falls silent when it stops being active.
class AudioSource : public Component {
 public:
  AudioSource() : id_(AudioMixer::NewSourceId()) {}

  float Volume() const { return volume_; }
  void SetVolume(float volume);
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool Mute() const { return mute_; }
  void SetMute(bool mute);
  bool Loop() const { return loop_; }
  // Applies to the next Play.
  void SetLoop(bool loop) { loop_ = loop; }
  const AudioClip& Clip() const { return clip_; }
  // What the source's sounds are for, as a recording names them ("punch"); static text.
  void SetKind(const char* kind) { kind_ = kind; }
  void SetClip(AudioClip clip) { clip_ = std::move(clip); }

  // Plays the source's clip from the start, replacing its previous play (one-shots go on).
  void Play();
  void Play(const AudioClip& clip);
  // Plays `clip` once at Volume() × volumeScale and the source's pitch, on top of whatever
  // the source is already playing.
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
  // Silences everything the source plays (its clip and its one-shots).
  void Stop();
  // True while anything the source started is still sounding.
  bool IsPlaying() const;

  std::uint32_t Id() const { return id_; }

  void OnDisable() override;

 private:
  void Push() const;

  std::uint32_t id_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool mute_ = false;
  bool loop_ = false;
  AudioClip clip_;
  const char* kind_ = nullptr;
  AudioMixer::VoiceId main_ = 0;
};

}  // namespace fl
