#pragma once
// Builds the game's sound clips from authored parameters, so no recorded audio is needed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/content/ContentReader.h"

namespace fl {

// A sounds file holds an optional "seed" and a "sounds" array; each entry has a "name", a
// "kind" and a "duration" in seconds (at most kMaxDuration), plus:
//  thump: a pitched-down sine sweep (freqStart → freqEnd over about `sweep` s, decaying
//         with `toneDecay`), low-passed noise (noiseLevel, noiseDecay, noiseLowpass), a
//         body of band-passed noise (bodyLevel, bodyFreq, bodyQ, bodyDecay) that carries the
//         hit on a small speaker, and a short bright click (clickLevel, clickFreq,
//         clickDecay), softly saturated by `drive` and then low-passed at `lowpass` Hz (0:
//         not) — punches and kicks;
//  tones: "notes" [{freq, at, level, decay}] each made of "harmonics" [{ratio, level}]
//         (default: a pure sine), with an optional pitch `bend` in semitones per second —
//         coin, button, chimes and stingers.
// Every clip is normalised to its `gain` peak and faded in and out (fadeIn, fadeOut
// seconds) so it starts and ends at exactly 0. Noise comes from a generator seeded from
// the file seed and the clip's name (or its own "seed"), so a clip is the same on every run.
class SoundSynth {
 public:
  static constexpr float kMaxDuration = 5.0f;

  // One entry of a sounds file, read and checked: everything needed to make its clip.
  struct Recipe {
    enum class Kind { Thump, Tones };
    struct Thump {
      float freqStart, freqEnd, sweep, toneLevel, toneDecay, noiseLevel, noiseDecay, noiseLowpass;
      float clickLevel, clickFreq, clickDecay, attack, drive;
      float bodyLevel, bodyFreq, bodyQ, bodyDecay, lowpass;
    };
    struct Harmonic {
      float ratio, level;
    };
    struct Note {
      float freq, at, level, decay;
    };
    struct Tones {
      float attack = 0.0f, bend = 0.0f;
      std::vector<Harmonic> harmonics;
      std::vector<Note> notes;
    };

    std::string name;
    // The file and the entry's place in it, for messages ("Sounds.json", "sounds[3]").
    std::string file, path;
    Kind kind = Kind::Thump;
    int sampleRate = 48000;
    std::size_t frames = 0;
    float gain = 0.8f, fadeIn = 0.0f, fadeOut = 0.0f;
    std::uint64_t seed = 0;
    Thump thump{};
    Tones tones;
  };

  // Synthesises every entry of content/<resource>.json at `sampleRate`. On failure
  // returns nothing and `error` names the file, the field and what was expected.
  static std::optional<std::vector<AudioClip>> Load(int sampleRate, std::string* error,
                                                    std::string_view resource = "Sounds");
  static std::optional<std::vector<AudioClip>> FromContent(const ContentReader& reader, int sampleRate,
                                                           std::string* error);

  // Reads and checks every entry without making a sound. On failure returns false with the
  // message in `error`, and `recipes` holds the entries before the faulty one (and the
  // faulty one itself when only its name repeats an earlier one): making those first and
  // reporting the first that comes out silent gives the error FromContent gives.
  static bool ReadRecipes(const ContentReader& reader, int sampleRate, std::vector<Recipe>* recipes,
                          std::string* error);
  // ReadRecipes on content/<resource>.json.
  static bool LoadRecipes(int sampleRate, std::vector<Recipe>* recipes, std::string* error,
                          std::string_view resource = "Sounds");
  // Makes one clip; fails only when it comes out silent, or when `stop` is set while it is
  // being made. Touches nothing shared, so several threads may make clips at once.
  static std::optional<AudioClip> Make(const Recipe& recipe, std::string* error,
                                       const std::atomic<bool>* stop = nullptr);
};

}  // namespace fl
