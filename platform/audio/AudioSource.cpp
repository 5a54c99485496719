/*
 * Keeps a source's settings and hands them to the mixer under the source's id. The volume, pitch
 * and mute setters store their value and push it, so voices already sounding follow, while the
 * play methods copy the stored values into a new voice. Stopping works on the id, so it reaches
 * the clip and its one-shots alike.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/Audio.h"

namespace fl {

void AudioSource::SetVolume(float volume) {
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  Push();
}

void AudioSource::SetPitch(float pitch) {
  pitch_ = std::isfinite(pitch) ? std::clamp(pitch, 1.0f / 64.0f, 16.0f) : 1.0f;
  Push();
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  Push();
}

void AudioSource::Push() const { Audio::Mixer().SetSource(id_, volume_, pitch_, mute_); }

void AudioSource::Play() {
  if (!IsActive() || clip_.Empty()) return;
  AudioMixer& mixer = Audio::Mixer();
  // Stops only the previous play of the source's own clip; one-shots share the id but not this
  // voice.
  if (main_) mixer.Stop(main_);
  AudioMixer::VoiceSettings s;
  s.sourceVolume = volume_;
  s.pitch = pitch_;
  s.muted = mute_;
  s.loop = loop_;
  s.source = id_;
  s.kind = kind_;
  main_ = Audio::Play(clip_, s, false);
}

void AudioSource::Play(const AudioClip& clip) {
  clip_ = clip;
  Play();
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
  if (!IsActive() || clip.Empty()) return;
  AudioMixer::VoiceSettings s;
  s.volume = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f;
  s.sourceVolume = volume_;
  s.pitch = pitch_;
  s.muted = mute_;
  s.source = id_;
  s.kind = kind_;
  Audio::Play(clip, s, true);
}

void AudioSource::Stop() {
  Audio::Mixer().StopSource(id_);
  main_ = 0;
}

bool AudioSource::IsPlaying() const { return Audio::Mixer().IsSourcePlaying(id_); }

void AudioSource::OnDisable() { Stop(); }

}  // namespace fl
