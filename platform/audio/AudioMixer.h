#pragma once
// Mixes the sounding voices into float stereo for the audio device.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/MusicPlayer.h"

namespace fl {

// A fixed pool of voices, each playing one clip once (or looping) with a volume and a
// pitch; pitch resamples by linear interpolation at clip rate × pitch; and the music. Voices
// play on the effects group, the music on the music group; each group has an authored gain
// and the player's volume, the music ducks while a voice that asks for it sounds, and the
// master bus sits below a peak limiter. Everything but Mix is called from the game thread;
// Mix is called from the audio device's thread. Both sides take one mutex for a short time;
// Mix allocates nothing and never throws.
class AudioMixer {
 public:
  static constexpr int kVoiceCount = 32;
  // The limiter keeps every output sample within this (-1.5 dBFS).
  static constexpr float kCeiling = 0.84f;
  // Volume and pitch changes glide over this long so that they do not click.
  static constexpr float kGlideSeconds = 0.005f;

  // Names a started voice; 0 names none.
  using VoiceId = std::uint64_t;

  // The buses a voice plays on; each has its own volume (the player's effects and music volumes).
  enum class Group : std::uint8_t { effects = 0, music = 1 };
  static constexpr int kGroupCount = 2;

  // How a voice plays. Its loudness is volume × sourceVolume × its group's volume (0 while muted).
  struct VoiceSettings {
    float volume = 1.0f;        // this voice's own scale, 0..16
    float sourceVolume = 1.0f;  // the owning source's volume, changed later by SetSource
    float pitch = 1.0f;         // playback rate factor, clamped to 1/64..16
    bool muted = false;
    bool loop = false;
    std::uint32_t source = 0;  // the owning source, 0 for none
    Group group = Group::effects;
    bool ducksMusic = false;     // the music ducks while this voice sounds
    const char* kind = nullptr;  // what the sound is for, for the recording ("punch", "coin"); static text
  };

  // How the music makes way for a voice that ducks it: down to `level` within `attack`
  // seconds, back within `release` seconds once no such voice sounds.
  struct Duck {
    float level = 0.35f;
    float attack = 0.05f;
    float release = 0.6f;
  };

  // Rates outside 8000..192000 fall back to 48000 with a warning.
  explicit AudioMixer(int sampleRate = 48000);
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int SampleRate() const { return sampleRate_; }

  // Starts a voice. An empty clip plays nothing and gives 0. When every voice is busy,
  // the one that started earliest is cut and reused.
  VoiceId Play(const AudioClip& clip, const VoiceSettings& settings);
  // Fades the voice out over the glide time; a finished or unknown voice is ignored.
  void Stop(VoiceId voice);
  bool IsPlaying(VoiceId voice) const;

  // New volume, pitch and mute for everything `source` is playing now.
  void SetSource(std::uint32_t source, float volume, float pitch, bool muted);
  void StopSource(std::uint32_t source);
  bool IsSourcePlaying(std::uint32_t source) const;
  void StopAll();

  // Voices still sounding (a stopped one counts until its fade is mixed).
  int ActiveVoiceCount() const;
  // Voices cut so far because the pool was full.
  std::int64_t StolenVoiceCount() const;

  void SetMasterVolume(float volume);
  float MasterVolume() const;
  void SetMuted(bool muted);
  bool Muted() const;
  // A group's volume, 0..1 (values outside are clamped); voices glide to it without clicks.
  void SetGroupVolume(Group group, float volume);
  float GroupVolume(Group group) const;
  // A group's authored gain (0..4), on top of the volume: the balance of effects and music.
  void SetGroupGain(Group group, float gain);
  float GroupGain(Group group) const;
  // The master bus's gain before the limiter (0..4), 1 to start with; the game's content
  // leaves about 3 dB of headroom here.
  void SetHeadroom(float gain);
  float Headroom() const;
  void SetDuck(const Duck& duck);
  // True while a voice that ducks the music sounds.
  bool Ducking() const;

  // The songs the music plays (see MusicPlayer); what was playing stops.
  void SetSongs(std::span<const MusicSong> songs);
  int SongCount() const;
  // Cross-fades to the song of that name over `fadeSeconds` ("" or an unknown name: to
  // silence). False when no song has that name.
  bool PlayMusic(std::string_view song, float fadeSeconds);
  // The name of the song playing or fading in, "" for none.
  std::string CurrentMusic() const;

  // Keeps a copy of what Mix writes for the game thread to read, in a ring of `seconds`
  // (0 stops keeping it). What does not fit is dropped and counted.
  void KeepOutput(float seconds);
  // Takes up to `frames` kept stereo frames into `out`; returns how many.
  int TakeKeptOutput(float* interleavedStereo, int frames);
  std::int64_t DroppedKeptFrames() const;
  // Frames so far in which the limiter held the output below its input.
  std::int64_t LimitedFrames() const;
  // Blocks of kBlockSeconds mixed so far, and those in which the limiter held any frame.
  static constexpr float kBlockSeconds = 0.05f;
  std::int64_t Blocks() const;
  std::int64_t LimitedBlocks() const;

  // Writes `frames` stereo frames (left, right, left, ...) of the current mix to `out`.
  void Mix(float* interleavedStereo, int frames);

  // A fresh id for a sound source; never 0.
  static std::uint32_t NewSourceId();

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> data;
    double position = 0.0;  // in clip samples
    double rate = 1.0;      // clip rate / mixer rate
    float pitch = 1.0f;
    float volume = 1.0f;
    float sourceVolume = 1.0f;
    float gain = 0.0f;  // current loudness, gliding towards the target
    bool muted = false;
    bool loop = false;
    bool active = false;
    bool stopping = false;
    std::uint32_t source = 0;
    Group group = Group::effects;
    bool ducksMusic = false;
    std::uint64_t serial = 0;  // start order
  };

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  void MixVoice(Voice& v, float* out, int frames) const;
  float VoiceTarget(const Voice& v) const;

  int sampleRate_;
  float glideStep_;    // gain change per frame
  float releaseCoef_;  // limiter recovery per frame
  mutable std::mutex mutex_;
  std::array<Voice, kVoiceCount> voices_{};
  std::int64_t stolen_ = 0;
  float master_ = 1.0f;
  bool muted_ = false;
  std::array<float, kGroupCount> groupVolume_{1.0f, 1.0f};
  std::array<float, kGroupCount> groupGain_{1.0f, 1.0f};
  float headroom_ = 1.0f;
  Duck duck_;
  float duckGain_ = 1.0f;
  float musicGain_ = 1.0f;                        // the music group's gain now, gliding to its target
  float duckAttack_ = 0.0f, duckRelease_ = 0.0f;  // per-frame approach to the duck's target
  MusicPlayer music_;
  std::vector<float> kept_;                   // a ring of stereo frames
  std::size_t keptRead_ = 0, keptWrite_ = 0;  // in frames; write - read frames are waiting
  std::int64_t keptDropped_ = 0;
  std::int64_t limited_ = 0;
  int blockFrames_ = 0;  // frames of a block
  int blockAt_ = 0;      // frames into the current block
  bool blockLimited_ = false;
  std::int64_t blocks_ = 0, limitedBlocks_ = 0;
  float masterGain_ = 1.0f;
  float limiterGain_ = 1.0f;
};

}  // namespace fl
