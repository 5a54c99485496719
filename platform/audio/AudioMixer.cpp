/*
 * Turns the playing clips and the music into interleaved stereo. Play fills a slot in a fixed
 * voice array and returns an id built from slot and serial; the volume and gain setters store
 * values that Mix later reads and glides towards. Mix adds the voices, then the music, applies
 * master gain and limiter, and copies the result into the kept ring. One mutex guards this shared
 * state, and Find, VoiceTarget and MixVoice expect the caller to hold it.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"

namespace fl {
namespace {

constexpr int kSlotBits = 5;  // 32 voices
// Find masks an id with kVoiceCount - 1, which picks the slot only while the count is this power
// of two.
static_assert((1 << kSlotBits) == AudioMixer::kVoiceCount);

// Serials are unique across mixers, so an id from an earlier mixer never names a new voice.
std::uint64_t NextSerial() {
  // Starting at 1 keeps ids clear of 0, which names no voice: serial 1 in slot 0 gives id 32.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1);
}

// The finite check comes first because a NaN would pass through clamp; infinity gives 0, not 16.
float SafeVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 16.0f) : 0.0f; }
std::size_t GroupIndex(AudioMixer::Group g) {
  // A value beyond the enum lands on the last group instead of indexing past the arrays.
  return std::min(static_cast<std::size_t>(g), static_cast<std::size_t>(AudioMixer::kGroupCount - 1));
}
float SafeGain(float g) { return std::isfinite(g) ? std::clamp(g, 0.0f, 4.0f) : 0.0f; }
// The lower bound above 0 keeps a voice advancing, so one that does not loop reaches its end.
float SafePitch(float p) { return std::isfinite(p) ? std::clamp(p, 1.0f / 64.0f, 16.0f) : 1.0f; }

// Moves `g` towards `target` by at most `step`.
float Glide(float g, float target, float step) {
  // Landing exactly on the target lets a stopped voice reach 0, the condition for freeing its
  // slot.
  if (g < target) return std::min(target, g + step);
  return std::max(target, g - step);
}

int UsableRate(int sampleRate) {
  if (sampleRate >= 8000 && sampleRate <= 192000) return sampleRate;
  Log::Warning("AudioMixer: sample rate " + std::to_string(sampleRate) + " is not usable; using 48000");
  return 48000;
}

}  // namespace

// music_ is built from the checked sampleRate_, which must therefore stay declared ahead of it.
AudioMixer::AudioMixer(int sampleRate) : sampleRate_(UsableRate(sampleRate)), music_(sampleRate_) {
  // Derives the per-frame duck coefficients from the defaults. The argument is duck_ itself, which
  // works because each field is read before it is written.
  SetDuck(duck_);
  blockFrames_ = std::max(1, static_cast<int>(std::lround(kBlockSeconds * static_cast<float>(sampleRate_))));
  // At 48000 Hz the glide lasts 240 frames, so a step is 1/240. That is the time for a change of
  // 1; a change of 2 takes twice as long.
  glideStep_ = 1.0f / (kGlideSeconds * static_cast<float>(sampleRate_));
  // After 0.08 seconds, 3840 frames at 48000 Hz, the limiter has closed about 63% of the gap to
  // its target.
  releaseCoef_ = 1.0f - std::exp(-1.0f / (0.08f * static_cast<float>(sampleRate_)));
}

std::uint32_t AudioMixer::NewSourceId() {
  static std::atomic<std::uint32_t> next{1};
  std::uint32_t id = next.fetch_add(1);
  // Skips 0 when the counter wraps, since the source methods take 0 to mean no source.
  if (id == 0) id = next.fetch_add(1);
  return id;
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
  if (id == 0) return nullptr;
  // The low five bits give the slot and the rest the serial: id 67 is slot 3, serial 2. Once the
  // slot is reused its serial differs, so the old id finds nothing.
  Voice& v = voices_[static_cast<std::size_t>(id & (kVoiceCount - 1))];
  return v.active && v.serial == (id >> kSlotBits) ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
  return const_cast<AudioMixer*>(this)->Find(id);
}

AudioMixer::VoiceId AudioMixer::Play(const AudioClip& clip, const VoiceSettings& s) {
  // This makes a deferred clip's samples, ahead of the lock so that Mix does not wait for them. It
  // also means MixVoice gets at least one sample to read.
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
    // Taking over a voice that was already fading out does not count as a cut.
    ++stolen_;
  }
  Voice& v = *slot;
  // The slot's previous samples are let go here and not when their voice ends, so Mix frees no
  // memory.
  v.data = clip.SharedSamples();
  v.position = 0.0;
  // A 24000 Hz clip on a 48000 Hz mixer gets 0.5: half a clip sample per output frame at pitch 1.
  v.rate = static_cast<double>(clip.SampleRate()) / static_cast<double>(sampleRate_);
  v.pitch = SafePitch(s.pitch);
  v.volume = SafeVolume(s.volume);
  v.sourceVolume = SafeVolume(s.sourceVolume);
  v.muted = s.muted;
  v.loop = s.loop;
  v.source = s.source;
  v.group = s.group;
  v.ducksMusic = s.ducksMusic;
  v.active = true;
  v.stopping = false;
  // The clip's own fade-in starts it softly.
  v.gain = VoiceTarget(v);
  v.serial = NextSerial();
  return (v.serial << kSlotBits) | static_cast<VoiceId>(slot - voices_.data());
}

void AudioMixer::Stop(VoiceId id) {
  std::lock_guard lock(mutex_);
  // The slot stays active until MixVoice has glided its gain to 0, so it is freed only if Mix
  // keeps being called.
  if (Voice* v = Find(id)) v->stopping = true;
}

bool AudioMixer::IsPlaying(VoiceId id) const {
  std::lock_guard lock(mutex_);
  const Voice* v = Find(id);
  return v && !v->stopping;
}

void AudioMixer::SetSource(std::uint32_t source, float volume, float pitch, bool muted) {
  // Voices without an owner all carry source 0, so going on would change every one of them.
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

void AudioMixer::SetGroupGain(Group group, float gain) {
  std::lock_guard lock(mutex_);
  groupGain_[GroupIndex(group)] = SafeGain(gain);
}

float AudioMixer::GroupGain(Group group) const {
  std::lock_guard lock(mutex_);
  return groupGain_[GroupIndex(group)];
}

void AudioMixer::SetHeadroom(float gain) {
  std::lock_guard lock(mutex_);
  headroom_ = SafeGain(gain);
}

float AudioMixer::Headroom() const {
  std::lock_guard lock(mutex_);
  return headroom_;
}

void AudioMixer::SetDuck(const Duck& duck) {
  std::lock_guard lock(mutex_);
  // The floor of 0.001 keeps the divisions below away from zero.
  const auto seconds = [](float s) { return std::isfinite(s) ? std::clamp(s, 0.001f, 10.0f) : 0.1f; };
  duck_.level = std::isfinite(duck.level) ? std::clamp(duck.level, 0.0f, 1.0f) : 1.0f;
  duck_.attack = seconds(duck.attack);
  duck_.release = seconds(duck.release);
  const float rate = static_cast<float>(sampleRate_);
  // The share of the remaining gap closed each frame: 0.05 seconds at 48000 Hz is 2400 frames,
  // giving about 0.000417.
  duckAttack_ = 1.0f - std::exp(-1.0f / (duck_.attack * rate));
  duckRelease_ = 1.0f - std::exp(-1.0f / (duck_.release * rate));
}

bool AudioMixer::Ducking() const {
  std::lock_guard lock(mutex_);
  for (const Voice& v : voices_)
    if (v.active && !v.stopping && v.ducksMusic) return true;
  return false;
}

void AudioMixer::SetSongs(std::span<const MusicSong> songs) {
  std::lock_guard lock(mutex_);
  music_.SetSongs(songs);
}

int AudioMixer::SongCount() const {
  std::lock_guard lock(mutex_);
  return music_.SongCount();
}

bool AudioMixer::PlayMusic(std::string_view song, float fadeSeconds) {
  std::lock_guard lock(mutex_);
  const int index = song.empty() ? -1 : music_.Find(song);
  music_.Play(index, fadeSeconds);
  // Asking for silence counts as success; an unknown name returns false although the player has
  // already been told to change.
  return song.empty() || index >= 0;
}

std::string AudioMixer::CurrentMusic() const {
  std::lock_guard lock(mutex_);
  const int current = music_.Current();
  return current < 0 ? std::string() : std::string(music_.SongName(current));
}

void AudioMixer::KeepOutput(float seconds) {
  const std::size_t frames =
      std::isfinite(seconds) && seconds > 0.0f
          ? static_cast<std::size_t>(std::min(seconds, 60.0f) * static_cast<float>(sampleRate_))
          : 0;
  // Allocated before the lock is taken, and the old buffer is freed after it is released, so the
  // audio thread waits only for the swap.
  std::vector<float> ring(2 * frames);
  std::lock_guard lock(mutex_);
  kept_.swap(ring);
  keptRead_ = keptWrite_ = 0;
}

int AudioMixer::TakeKeptOutput(float* out, int frames) {
  std::lock_guard lock(mutex_);
  const std::size_t capacity = kept_.size() / 2;
  int n = 0;
  // With no ring both counters are 0, so the loop is not entered and the modulo never divides by
  // zero.
  while (n < frames && keptRead_ < keptWrite_) {
    // The counters keep growing and the modulo wraps them: in a ring of 4 frames, count 6 is frame
    // 2, floats 4 and 5.
    const std::size_t at = 2 * (keptRead_ % capacity);
    const std::ptrdiff_t to = 2 * static_cast<std::ptrdiff_t>(n);
    out[to] = kept_[at];
    out[to + 1] = kept_[at + 1];
    ++keptRead_;
    ++n;
  }
  return n;
}

std::int64_t AudioMixer::DroppedKeptFrames() const {
  std::lock_guard lock(mutex_);
  return keptDropped_;
}

std::int64_t AudioMixer::Blocks() const {
  std::lock_guard lock(mutex_);
  return blocks_;
}

std::int64_t AudioMixer::LimitedBlocks() const {
  std::lock_guard lock(mutex_);
  return limitedBlocks_;
}

std::int64_t AudioMixer::LimitedFrames() const {
  std::lock_guard lock(mutex_);
  return limited_;
}

// Play starts a voice at this gain and MixVoice glides towards it, so stop, mute and group changes
// all act through it.
float AudioMixer::VoiceTarget(const Voice& v) const {
  if (v.stopping || v.muted) return 0.0f;
  const std::size_t g = GroupIndex(v.group);
  return v.volume * v.sourceVolume * groupVolume_[g] * groupGain_[g];
}

void AudioMixer::MixVoice(Voice& v, float* out, int frames) const {
  const std::vector<float>& data = *v.data;
  const std::size_t count = data.size();
  const double length = static_cast<double>(count);
  const double step = v.rate * static_cast<double>(v.pitch);
  const float target = VoiceTarget(v);
  float g = v.gain;
  for (int f = 0; f < frames; ++f) {
    if (v.position >= length) {
      if (!v.loop) {
        v.active = false;
        break;
      }
      // Keeping the overshoot holds a loop in time: position 100.5 in a clip of 100 samples
      // becomes 0.5.
      v.position = std::fmod(v.position, length);
    }
    const auto i = static_cast<std::size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(i));
    const float a = data[i];
    // The last sample blends into the first when looping, otherwise into silence.
    const float b = i + 1 < count ? data[i + 1] : (v.loop ? data[0] : 0.0f);
    g = Glide(g, target, glideStep_);
    // Samples 0.2 and 0.6 at fraction 0.25 give 0.3 before the gain.
    const float s = (a + (b - a) * frac) * g;
    out[2 * static_cast<std::ptrdiff_t>(f)] += s;
    out[2 * static_cast<std::ptrdiff_t>(f) + 1] += s;
    v.position += step;
  }
  v.gain = g;
  // A muted voice also sits at gain 0 but keeps advancing, so unmuting picks it up where it would
  // have been.
  if (v.stopping && g <= 0.0f) v.active = false;
}

void AudioMixer::Mix(float* out, int frames) {
  if (!out || frames <= 0) return;
  // Voices and music add to the buffer, so it has to start at zero.
  std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
  std::lock_guard lock(mutex_);
  bool ducking = false;
  for (Voice& v : voices_)
    if (v.active) {
      // Read before MixVoice, which may end the voice; one that finishes in this call still ducks
      // the music for all of it.
      ducking = ducking || (v.ducksMusic && !v.stopping);
      MixVoice(v, out, frames);
    }
  const std::size_t musicGroup = GroupIndex(Group::music);
  const float musicTarget = groupVolume_[musicGroup] * groupGain_[musicGroup];
  const float duckTarget = ducking ? duck_.level : 1.0f;
  const float duckCoef = ducking ? duckAttack_ : duckRelease_;
  if (music_.Playing()) {
    float mg = musicGain_, dg = duckGain_;
    for (int f = 0; f < frames; ++f) {
      mg = Glide(mg, musicTarget, glideStep_);
      dg += (duckTarget - dg) * duckCoef;
      const float s = music_.Next() * mg * dg;
      const std::ptrdiff_t at = 2 * static_cast<std::ptrdiff_t>(f);
      out[at] += s;
      out[at + 1] += s;
    }
    musicGain_ = mg;
    duckGain_ = dg;
  } else {
    // With no music playing there is nothing to click, so the gains jump and the next song starts
    // at the right level.
    musicGain_ = musicTarget;
    duckGain_ = duckTarget;
  }
  // Muting only lowers the target, so voices and music keep their place meanwhile.
  const float masterTarget = muted_ ? 0.0f : master_ * headroom_;
  float m = masterGain_;
  float lim = limiterGain_;
  std::int64_t limited = 0;
  for (int f = 0; f < frames; ++f) {
    m = Glide(m, masterTarget, glideStep_);
    const std::ptrdiff_t at = 2 * static_cast<std::ptrdiff_t>(f);
    float l = out[at] * m;
    float r = out[at + 1] * m;
    // Peak limiter: drops at once to keep the louder channel at the ceiling, then
    // recovers smoothly, so loud moments duck instead of clipping.
    const float peak = std::max(std::fabs(l), std::fabs(r));
    // A peak of 1.68 allows a gain of 0.84 / 1.68 = 0.5.
    const float allowed = peak > kCeiling ? kCeiling / peak : 1.0f;
    // Either branch leaves lim at or below allowed, which is what holds the output to the ceiling.
    lim = allowed < lim ? allowed : lim + (allowed - lim) * releaseCoef_;
    // Recovery approaches 1 ever more slowly, so from 0.999 up the limiter counts as released.
    const bool held = lim < 0.999f;
    limited += held ? 1 : 0;
    blockLimited_ = blockLimited_ || held;
    // The block position carries over between calls, so a block's length does not depend on how
    // many frames the device asks for.
    if (++blockAt_ >= blockFrames_) {
      ++blocks_;
      limitedBlocks_ += blockLimited_ ? 1 : 0;
      blockAt_ = 0;
      blockLimited_ = false;
    }
    out[at] = l * lim;
    out[at + 1] = r * lim;
  }
  masterGain_ = m;
  limiterGain_ = lim;
  limited_ += limited;
  if (const std::size_t capacity = kept_.size() / 2; capacity > 0)
    for (int f = 0; f < frames; ++f) {
      // The difference is the fill level: 10 written and 6 read leave 4 waiting, which fills a
      // ring of 4. New frames are dropped so that waiting ones stay in sequence.
      if (keptWrite_ - keptRead_ >= capacity) {
        ++keptDropped_;
        continue;
      }
      const std::size_t at = 2 * (keptWrite_ % capacity);
      const std::ptrdiff_t from = 2 * static_cast<std::ptrdiff_t>(f);
      kept_[at] = out[from];
      kept_[at + 1] = out[from + 1];
      ++keptWrite_;
    }
}

}  // namespace fl
