#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"

namespace fl {
namespace {

constexpr int kSlotBits = 5;  // 32 voices
static_assert((1 << kSlotBits) == AudioMixer::kVoiceCount);

// Serials are unique across mixers, so an id from an earlier mixer never names a new voice.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

float SafeVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 16.0f) : 0.0f; }
std::size_t GroupIndex(AudioMixer::Group g) {
  return std::min(static_cast<std::size_t>(g), static_cast<std::size_t>(AudioMixer::kGroupCount - 1));
}
float SafePitch(float p) { return std::isfinite(p) ? std::clamp(p, 1.0f / 64.0f, 16.0f) : 1.0f; }

// Moves `g` towards `target` by at most `step`.
float Glide(float g, float target, float step) {
  if (g < target) return std::min(target, g + step);
  return std::max(target, g - step);
}

}  // namespace

AudioMixer::AudioMixer(int sampleRate) : sampleRate_(sampleRate) {
  if (sampleRate_ < 8000 || sampleRate_ > 192000) {
    Log::Warning("AudioMixer: sample rate " + std::to_string(sampleRate) + " is not usable; using 48000");
    sampleRate_ = 48000;
  }
  glideStep_ = 1.0f / (kGlideSeconds * static_cast<float>(sampleRate_));
  releaseCoef_ = 1.0f - std::exp(-1.0f / (0.08f * static_cast<float>(sampleRate_)));
}

std::uint32_t AudioMixer::NewSourceId() {
  static std::atomic<std::uint32_t> next{1};
  std::uint32_t id = next.fetch_add(1);
  if (id == 0) id = next.fetch_add(1);
  return id;
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
  if (id == 0) return nullptr;
  Voice& v = voices_[static_cast<std::size_t>(id & (kVoiceCount - 1))];
  return v.active && v.serial == (id >> kSlotBits) ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
  return const_cast<AudioMixer*>(this)->Find(id);
}

AudioMixer::VoiceId AudioMixer::Play(const AudioClip& clip, const VoiceSettings& s) {
  if (clip.Empty()) return 0;
  std::lock_guard lock(mutex_);
  // A free voice, else one fading out, else the oldest.
  Voice* slot = nullptr;
  for (Voice& v : voices_)
    if (!v.active) {
      slot = &v;
      break;
    }
  if (!slot)
    for (Voice& v : voices_)
      if (v.stopping && (!slot || v.serial < slot->serial)) slot = &v;
  if (!slot) {
    slot = &voices_[0];
    for (Voice& v : voices_)
      if (v.serial < slot->serial) slot = &v;
    ++stolen_;
  }
  Voice& v = *slot;
  v.data = clip.SharedSamples();
  v.position = 0.0;
  v.rate = static_cast<double>(clip.SampleRate()) / static_cast<double>(sampleRate_);
  v.pitch = SafePitch(s.pitch);
  v.volume = SafeVolume(s.volume);
  v.sourceVolume = SafeVolume(s.sourceVolume);
  v.muted = s.muted;
  v.loop = s.loop;
  v.source = s.source;
  v.group = s.group;
  v.active = true;
  v.stopping = false;
  // The clip's own fade-in starts it softly.
  v.gain = v.muted ? 0.0f : v.volume * v.sourceVolume * groupVolume_[GroupIndex(v.group)];
  v.serial = NextSerial();
  return (v.serial << kSlotBits) | static_cast<VoiceId>(slot - voices_.data());
}

void AudioMixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  if (Voice* v = Find(id)) v->stopping = true;
}

bool AudioMixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v && !v->stopping;
}

void AudioMixer::SetSource(std::uint32_t source, float volume, float pitch, bool muted) {
  if (source == 0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.active && v.source == source) {
      v.sourceVolume = SafeVolume(volume);
      v.pitch = SafePitch(pitch);
      v.muted = muted;
    }
}

void AudioMixer::StopSource(std::uint32_t source) {
  if (source == 0) return;
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.active && v.source == source) v.stopping = true;
}

bool AudioMixer::IsSourcePlaying(std::uint32_t source) const {
  if (source == 0) return false;
  std::lock_guard lock(mutex_);
  for (const Voice& v : voices_)
    if (v.active && !v.stopping && v.source == source) return true;
  return false;
}

void AudioMixer::StopAll() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.active) v.stopping = true;
}

int AudioMixer::ActiveVoiceCount() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const Voice& v : voices_) n += v.active ? 1 : 0;
  return n;
}

std::int64_t AudioMixer::StolenVoiceCount() const {
  std::lock_guard lock(mutex_);
  return stolen_;
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = SafeVolume(volume);
}

float AudioMixer::MasterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void AudioMixer::SetMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
}

bool AudioMixer::Muted() const {
  std::lock_guard lock(mutex_);
  return muted_;
}

void AudioMixer::SetGroupVolume(Group group, float volume) {
  std::lock_guard lock(mutex_);
  groupVolume_[GroupIndex(group)] = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float AudioMixer::GroupVolume(Group group) const {
  std::lock_guard lock(mutex_);
  return groupVolume_[GroupIndex(group)];
}

void AudioMixer::MixVoice(Voice& v, float* out, int frames) const {
  const std::vector<float>& data = *v.data;
  const std::size_t count = data.size();
  const double length = static_cast<double>(count);
  const double step = v.rate * static_cast<double>(v.pitch);
  const float target =
      (v.stopping || v.muted) ? 0.0f : v.volume * v.sourceVolume * groupVolume_[GroupIndex(v.group)];
  float g = v.gain;
  for (int f = 0; f < frames; ++f) {
    if (v.position >= length) {
      if (!v.loop) {
        v.active = false;
        break;
      }
      v.position = std::fmod(v.position, length);
    }
    const auto i = static_cast<std::size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(i));
    const float a = data[i];
    const float b = i + 1 < count ? data[i + 1] : (v.loop ? data[0] : 0.0f);
    g = Glide(g, target, glideStep_);
    const float s = (a + (b - a) * frac) * g;
    out[2 * static_cast<std::ptrdiff_t>(f)] += s;
    out[2 * static_cast<std::ptrdiff_t>(f) + 1] += s;
    v.position += step;
  }
  v.gain = g;
  if (v.stopping && g <= 0.0f) v.active = false;
}

void AudioMixer::Mix(float* out, int frames) {
  if (!out || frames <= 0) return;
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_)
    if (v.active) MixVoice(v, out, frames);
  const float masterTarget = muted_ ? 0.0f : master_;
  float m = masterGain_;
  float lim = limiterGain_;
  for (int f = 0; f < frames; ++f) {
    m = Glide(m, masterTarget, glideStep_);
    const std::ptrdiff_t at = 2 * static_cast<std::ptrdiff_t>(f);
    float l = out[at] * m;
    float r = out[at + 1] * m;
    // Peak limiter: drops at once to keep the louder channel at the ceiling, then
    // recovers smoothly, so loud moments duck instead of clipping.
    const float peak = std::max(std::fabs(l), std::fabs(r));
    const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
    lim = allowed < lim ? allowed : lim + (allowed - lim) * releaseCoef_;
    out[at] = l * lim;
    out[at + 1] = r * lim;
  }
  masterGain_ = m;
  limiterGain_ = lim;
}

}  // namespace fl
