#pragma once
// Builds the game's sound clips from authored parameters, so no recorded audio is needed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AudioClip.h"
#include "platform/ContentReader.h"

namespace fl {

// A sounds file holds an optional "seed" and a "sounds" array; each entry has a "name", a
// "kind" and a "duration" in seconds (at most kMaxDuration), plus:
//  thump: a pitched-down sine sweep (freqStart → freqEnd over about `sweep` s, decaying
//         with `toneDecay`), low-passed noise (noiseLevel, noiseDecay, noiseLowpass) and a
//         short bright click (clickLevel, clickFreq, clickDecay), softly saturated by
//         `drive` — punches and kicks;
//  tones: "notes" [{freq, at, level, decay}] each made of "harmonics" [{ratio, level}]
//         (default: a pure sine), with an optional pitch `bend` in semitones per second —
//         coin, button, chimes and stingers.
// Every clip is normalised to its `gain` peak and faded in and out (fadeIn, fadeOut
// seconds) so it starts and ends at exactly 0. Noise comes from a generator seeded from
// the file seed and the clip's name (or its own "seed"), so a clip is the same on every run.
class SoundSynth {
 public:
  static constexpr float kMaxDuration = 5.0f;

  // Synthesises every entry of content/<resource>.json at `sampleRate`. On failure
  // returns nothing and `error` names the file, the field and what was expected.
  static std::optional<std::vector<AudioClip>> Load(int sampleRate, std::string* error,
                                                    std::string_view resource = "Sounds");
  static std::optional<std::vector<AudioClip>> FromContent(const ContentReader& reader, int sampleRate,
                                                           std::string* error);
};

}  // namespace fl
