#pragma once
// The game's music: songs written as step patterns (drums, bass, a lead) in a tempo and a key,
// played by a small synthesiser on the audio thread, with a cross-fade from song to song.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/ContentReader.h"

namespace fl {

// One song as the synthesiser plays it. Fixed in size, so that handing it to the audio thread
// and playing it allocate nothing.
struct MusicSong {
  static constexpr int kMaxSteps = 128;
  static constexpr std::size_t kMaxName = 31;
  // A step of a melodic track: a scale degree from 0 (the root), or one of these.
  static constexpr std::int8_t kHold = -128;  // the note before goes on
  static constexpr std::int8_t kRest = -127;  // the note before is released
  enum Drum : std::uint8_t { kKick = 1, kSnare = 2, kHat = 4, kOpenHat = 8, kAccent = 16 };

  struct Track {
    std::array<std::int8_t, kMaxSteps> notes{};
    int length = 0;      // steps before the track loops; 0: silent
    float level = 0.5f;  // 0..1
    int octave = 0;      // octaves above the key's root
  };

  std::array<char, kMaxName + 1> name{};
  float tempo = 120.0f;  // beats per minute
  int stepsPerBeat = 4;
  int root = 57;  // MIDI note number of the key's root
  std::array<int, 7> scale{0, 2, 3, 5, 7, 8, 10};
  std::array<std::uint8_t, kMaxSteps> drums{};  // Drum bits per step
  int drumLength = 0;
  float drumLevel = 0.5f;
  Track bass;
  Track lead;
  float leadBrightness = 0.5f;  // 0 soft .. 1 bright

  std::string_view Name() const { return std::string_view(name.data()); }
};

// A music file holds "songs": each has a "name", a "tempo" (beats per minute, 40..240), an
// optional "stepsPerBeat" (default 4), a "key" ("A minor", "C# major", "D dorian" ...), and:
//  "drums": {"kick", "snare", "hat", "openHat"}: a pattern each, "x" a hit, "X" an accented
//           one, "." nothing; plus a "level";
//  "bass", "lead": {"pattern", "octave", "level"}: one step a character, a digit the scale
//           degree (0 the root, 7 the octave), "-" holds the note, "." releases it.
// Spaces in patterns are ignored; each pattern loops on its own length (at most kMaxSteps).
// The player is used under its mixer's lock: every member is called with it held, and Next
// runs on the audio thread without allocating.
class MusicPlayer {
 public:
  static constexpr int kMaxSongs = 8;

  explicit MusicPlayer(int sampleRate);

  static std::optional<std::vector<MusicSong>> FromContent(const ContentReader& reader, std::string* error);
  // FromContent on content/<resource>.json.
  static std::optional<std::vector<MusicSong>> Load(std::string* error, std::string_view resource = "Music");

  // Keeps the first kMaxSongs songs in place of the ones held; what was playing stops.
  void SetSongs(std::span<const MusicSong> songs);
  int SongCount() const { return songCount_; }
  // The index of the song of that name, or -1.
  int Find(std::string_view name) const;
  // Cross-fades over `fadeSeconds` from what plays now to song `song` from its start (-1:
  // to silence). Asking for the song already playing (or fading in) changes nothing.
  void Play(int song, float fadeSeconds);
  // The song playing or fading in, or -1.
  int Current() const;
  std::string_view SongName(int song) const {
    return song >= 0 && song < songCount_ ? songs_[static_cast<std::size_t>(song)].Name()
                                          : std::string_view{};
  }
  // True while any song sounds (also one fading out).
  bool Playing() const { return decks_[0].song >= 0 || decks_[1].song >= 0; }

  // The next mono sample of the music.
  float Next();

 private:
  struct Synth {
    float phase = 0.0f, freq = 0.0f, env = 0.0f, target = 0.0f, filter = 0.0f, filter2 = 0.0f;
    float age = 0.0f;
    bool gate = false;
  };
  struct Drums {
    float kickPhase = 0.0f, kickAge = 1.0f, kickLevel = 0.0f;
    float snareAge = 1.0f, snareLevel = 0.0f, snarePhase = 0.0f, snareFilter = 0.0f;
    float hatAge = 1.0f, hatLevel = 0.0f, hatDecay = 0.03f, hatFilter = 0.0f;
  };
  struct Deck {
    int song = -1;
    double stepPosition = 0.0;  // samples into the current step
    int step = -1;
    float gain = 0.0f, target = 0.0f, fadeStep = 0.0f;
    Drums drums;
    Synth bass, lead;
  };

  float Render(Deck& deck);
  void StartStep(Deck& deck, const MusicSong& song);
  float NoteFrequency(const MusicSong& song, const MusicSong::Track& track, int degree) const;
  float Noise();

  int sampleRate_;
  float dt_;
  std::array<MusicSong, kMaxSongs> songs_{};
  int songCount_ = 0;
  std::array<Deck, 2> decks_{};
  int front_ = 0;  // the deck playing or fading in
  std::uint32_t noise_ = 0x9E3779B9u;
};

}  // namespace fl
