/*
 * Reads songs from content and synthesises them one mono sample at a time. FromContent turns the
 * text patterns into fixed-size MusicSong values, which SetSongs copies into the player. Play
 * picks one of two decks for the new song and sets the gain targets; Next moves the gains and
 * calls Render for each deck that still holds a song. Render counts samples into steps, has
 * StartStep trigger the notes and drum hits of a new step, then computes the sound from each
 * voice's age since its trigger.
 */
#include "platform/audio/MusicPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/content/Resources.h"

namespace fl {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

struct Mode {
  const char* name;
  std::array<int, 7> steps;
};
constexpr std::array<Mode, 7> kModes{{{"major", {0, 2, 4, 5, 7, 9, 11}},
                                      {"minor", {0, 2, 3, 5, 7, 8, 10}},
                                      {"dorian", {0, 2, 3, 5, 7, 9, 10}},
                                      {"phrygian", {0, 1, 3, 5, 7, 8, 10}},
                                      {"lydian", {0, 2, 4, 6, 7, 9, 11}},
                                      {"mixolydian", {0, 2, 4, 5, 7, 9, 10}},
                                      {"harmonicMinor", {0, 2, 3, 5, 7, 8, 11}}}};

// "A minor", "C# major", "Eb dorian": the root in the octave below middle C's A (A = 57) and the scale.
bool ParseKey(const std::string& text, MusicSong& song) {
  static constexpr int kNotes[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (text.empty() || text[0] < 'A' || text[0] > 'G') return false;
  int semitone = kNotes[text[0] - 'A'];
  std::size_t i = 1;
  // "Eb" is 4 - 1 = 3, giving root 51. "Cb" is -1, which the + 12 below wraps to 11, giving root
  // 59.
  if (i < text.size() && (text[i] == '#' || text[i] == 'b')) semitone += text[i++] == '#' ? 1 : -1;
  if (i >= text.size() || text[i] != ' ') return false;
  const std::string mode = text.substr(i + 1);
  for (const Mode& m : kModes)
    if (mode == m.name) {
      // Roots from C to G# sit above A's octave start, so every key's root lies in 48..59.
      song.root = 48 + (semitone + 12) % 12;
      song.scale = m.steps;
      return true;
    }
  return false;
}

// A pattern's steps without spaces; false when it is too long.
bool Steps(const std::string& pattern, std::string& out) {
  out.clear();
  for (char c : pattern)
    if (c != ' ') out.push_back(c);
  // Callers index 128-entry arrays by step, so this limit is what keeps their writes in range.
  return out.size() <= static_cast<std::size_t>(MusicSong::kMaxSteps);
}

bool ReadTrack(const ContentReader& r, std::string_view field, MusicSong::Track& track, std::string* error) {
  if (!r.Has(field)) return true;
  const ContentReader t = r.Child(field);
  const std::string pattern = t.RequireString("pattern");
  // An octave out of range is pulled in, so 5 becomes 3, whereas a level out of range is refused
  // below.
  track.octave = std::clamp(t.Int("octave", track.octave), -3, 3);
  track.level = t.Float("level", track.level);
  if (!r.Ok()) {
    *error = r.Error();
    return false;
  }
  std::string steps;
  if (!Steps(pattern, steps)) {
    *error = t.FieldMessage("pattern", "expected at most " + std::to_string(MusicSong::kMaxSteps) + " steps");
    return false;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const char c = steps[i];
    if (c >= '0' && c <= '9')
      track.notes[i] = static_cast<std::int8_t>(c - '0');
    else if (c == '-')
      track.notes[i] = MusicSong::kHold;
    else if (c == '.')
      track.notes[i] = MusicSong::kRest;
    else {
      *error = t.FieldMessage("pattern", std::string("expected digits, '-' and '.', found '") + c +
                                             "' at step " + std::to_string(i + 1));
      return false;
    }
  }
  track.length = static_cast<int>(steps.size());
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(track.level >= 0.0f && track.level <= 1.0f)) {
    *error = t.FieldMessage("level", "expected a number in 0..1");
    return false;
  }
  return true;
}

bool ReadDrums(const ContentReader& r, MusicSong& song, std::string* error) {
  if (!r.Has("drums")) return true;
  const ContentReader d = r.Child("drums");
  song.drumLevel = d.Float("level", song.drumLevel);
  // The four patterns are merged into one byte a step. The accent bit belongs to the step, so an
  // 'X' in one part accents every drum hit on that step.
  static constexpr std::pair<const char*, std::uint8_t> kParts[] = {{"kick", MusicSong::kKick},
                                                                    {"snare", MusicSong::kSnare},
                                                                    {"hat", MusicSong::kHat},
                                                                    {"openHat", MusicSong::kOpenHat}};
  for (const auto& [name, bit] : kParts) {
    const std::string pattern = d.String(name);
    if (!r.Ok()) {
      *error = r.Error();
      return false;
    }
    std::string steps;
    if (!Steps(pattern, steps)) {
      *error = d.FieldMessage(name, "expected at most " + std::to_string(MusicSong::kMaxSteps) + " steps");
      return false;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const char c = steps[i];
      if (c == 'x' || c == 'X')
        song.drums[i] |= static_cast<std::uint8_t>(bit | (c == 'X' ? MusicSong::kAccent : 0));
      else if (c != '.') {
        *error = d.FieldMessage(name, std::string("expected 'x', 'X' and '.', found '") + c + "' at step " +
                                          std::to_string(i + 1));
        return false;
      }
    }
    // The merged pattern runs to the longest part; a shorter part stays silent for the steps it
    // lacks.
    song.drumLength = std::max(song.drumLength, static_cast<int>(steps.size()));
  }
  if (!(song.drumLevel >= 0.0f && song.drumLevel <= 1.0f)) {
    *error = d.FieldMessage("level", "expected a number in 0..1");
    return false;
  }
  return true;
}

// One step of a band-limited saw (polyBLEP): `phase` in 0..1, `inc` the phase step.
float Blep(float t, float inc) {
  // Rounds off the jump where the phase wraps, within one sample either side of it. At phase 0 it
  // gives -1, so Saw returns 0 - 1 + 1 = 0, halfway through its jump. With inc 0 neither branch is
  // taken, so nothing divides by zero.
  if (t < inc) {
    t /= inc;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - inc) {
    t = (t - 1.0f) / inc;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

float Saw(float phase, float inc) { return 2.0f * phase - 1.0f - Blep(phase, inc); }

float Square(float phase, float inc) {
  // A square jumps twice a cycle: up at phase 0 and down at 0.5. half is the phase measured from
  // the second jump, so Blep can smooth that one with the opposite sign.
  float half = phase + 0.5f;
  if (half >= 1.0f) half -= 1.0f;
  return (phase < 0.5f ? 1.0f : -1.0f) + Blep(phase, inc) - Blep(half, inc);
}

}  // namespace

// All or nothing: the first error ends the reading with its message, and no songs are returned.
// Reader errors are checked ahead of the range tests, so a field that could not be read is
// reported in the reader's own words.
std::optional<std::vector<MusicSong>> MusicPlayer::FromContent(const ContentReader& r, std::string* error) {
  std::string message;
  auto fail = [&](std::string m) -> std::optional<std::vector<MusicSong>> {
    if (error) *error = std::move(m);
    return std::nullopt;
  };
  const auto entries = r.RequireArray("songs");
  if (!r.Ok()) return fail(r.Error());
  std::vector<MusicSong> songs;
  for (const ContentReader& e : entries) {
    MusicSong song;
    const std::string name = e.RequireString("name");
    song.tempo = e.RequireFloat("tempo");
    song.stepsPerBeat = e.Int("stepsPerBeat", 4);
    const std::string key = e.RequireString("key");
    song.leadBrightness = e.Float("brightness", song.leadBrightness);
    if (!r.Ok()) return fail(r.Error());
    if (name.empty() || name.size() > MusicSong::kMaxName)
      return fail(e.FieldMessage("name", "expected a name of 1 to 31 characters"));
    for (const MusicSong& s : songs)
      if (s.Name() == name) return fail(e.FieldMessage("name", "expected a name not used before"));
    // The array is zeroed and one longer than the longest name, so a terminator remains for Name
    // to stop at.
    std::copy(name.begin(), name.end(), song.name.begin());
    if (!(song.tempo >= 40.0f && song.tempo <= 240.0f))
      return fail(e.FieldMessage("tempo", "expected beats per minute from 40 to 240"));
    if (song.stepsPerBeat < 1 || song.stepsPerBeat > 8)
      return fail(e.FieldMessage("stepsPerBeat", "expected 1 to 8 steps a beat"));
    if (!ParseKey(key, song))
      return fail(e.FieldMessage("key", "expected a root A..G (with # or b) and a scale, e.g. \"A minor\""));
    // Starting octaves for ReadTrack: bass below the root, lead above it, unless the content says
    // otherwise.
    song.bass.octave = -1;
    song.lead.octave = 1;
    if (!ReadDrums(e, song, &message) || !ReadTrack(e, "bass", song.bass, &message) ||
        !ReadTrack(e, "lead", song.lead, &message))
      return fail(message);
    if (song.drumLength == 0 && song.bass.length == 0 && song.lead.length == 0)
      return fail(e.FieldMessage("name", "the song \"" + name + "\" has no pattern"));
    songs.push_back(song);
  }
  if (songs.size() > static_cast<std::size_t>(kMaxSongs))
    return fail(r.FieldMessage("songs", "expected at most " + std::to_string(kMaxSongs) + " songs"));
  return songs;
}

std::optional<std::vector<MusicSong>> MusicPlayer::Load(std::string* error, std::string_view resource) {
  auto json = Resources::LoadJson(resource, error);
  if (!json) return std::nullopt;
  return FromContent(ContentReader(std::string(resource) + ".json", std::move(*json)), error);
}

MusicPlayer::MusicPlayer(int sampleRate)
    : sampleRate_(sampleRate), dt_(1.0f / static_cast<float>(sampleRate)) {}

void MusicPlayer::SetSongs(std::span<const MusicSong> songs) {
  songCount_ = static_cast<int>(std::min<std::size_t>(songs.size(), kMaxSongs));
  for (int i = 0; i < songCount_; ++i)
    songs_[static_cast<std::size_t>(i)] = songs[static_cast<std::size_t>(i)];
  // Decks refer to songs by index, so they are cleared once the table changes.
  decks_ = {};
  front_ = 0;
}

int MusicPlayer::Find(std::string_view name) const {
  for (int i = 0; i < songCount_; ++i)
    if (songs_[static_cast<std::size_t>(i)].Name() == name) return i;
  return -1;
}

int MusicPlayer::Current() const {
  // Judged by target, not gain: a song just started at gain 0 counts, one fading out does not.
  const Deck& f = decks_[static_cast<std::size_t>(front_)];
  return f.target > 0.0f ? f.song : -1;
}

void MusicPlayer::Play(int song, float fadeSeconds) {
  if (song >= songCount_) song = -1;
  // Gain change per sample: a 2 s fade at 48000 gives 1/96000. A zero, negative or non-finite fade
  // gives 1, which covers the whole range in one sample.
  const float step =
      fadeSeconds > 0.0f && std::isfinite(fadeSeconds) ? dt_ / std::min(fadeSeconds, 60.0f) : 1.0f;
  if (song == Current()) return;
  if (song < 0) {
    for (Deck& d : decks_) {
      d.target = 0.0f;
      d.fadeStep = step;
    }
    return;
  }
  // The quieter deck takes the new song, so whatever it still sounded is the least heard.
  const int next = decks_[0].gain <= decks_[1].gain ? 0 : 1;
  Deck& in = decks_[static_cast<std::size_t>(next)];
  // The deck's level carries over, so the new song climbs from there. Everything else resets, and
  // step -1 makes Render begin at the first step.
  const float gain = in.gain;
  in = Deck{};
  in.song = song;
  in.gain = gain;
  in.target = 1.0f;
  in.fadeStep = step;
  Deck& out = decks_[static_cast<std::size_t>(1 - next)];
  out.target = 0.0f;
  out.fadeStep = step;
  front_ = next;
}

float MusicPlayer::Noise() {
  // A xorshift generator: the state must never be 0, because it would stay 0. The seed is non-zero
  // and the shifts keep it so.
  noise_ ^= noise_ << 13;
  noise_ ^= noise_ >> 17;
  noise_ ^= noise_ << 5;
  return static_cast<float>(noise_) * (2.0f / 4294967296.0f) - 1.0f;
}

float MusicPlayer::NoteFrequency(const MusicSong& song, const MusicSong::Track& track, int degree) const {
  // Degrees past 6 run into the next octave. With root 57, degree 7 on a track at octave -1 is 57
  // + 12 * (-1 + 1) + 0 = 57, or 220 Hz, as note 69 is 440 Hz.
  const int octave = degree / 7;
  const int midi =
      song.root + 12 * (track.octave + octave) + song.scale[static_cast<std::size_t>(degree % 7)];
  return 440.0f * std::exp2(static_cast<float>(midi - 69) / 12.0f);
}

void MusicPlayer::StartStep(Deck& d, const MusicSong& song) {
  if (song.drumLength > 0) {
    const std::uint8_t bits = song.drums[static_cast<std::size_t>(d.step % song.drumLength)];
    const float level = (bits & MusicSong::kAccent) ? 1.0f : 0.7f;
    if (bits & MusicSong::kKick) {
      d.drums.kickAge = 0.0f;
      d.drums.kickLevel = level;
      d.drums.kickPhase = 0.0f;
    }
    if (bits & MusicSong::kSnare) {
      d.drums.snareAge = 0.0f;
      d.drums.snareLevel = level;
    }
    if (bits & (MusicSong::kHat | MusicSong::kOpenHat)) {
      d.drums.hatAge = 0.0f;
      d.drums.hatLevel = level;
      // Both hats share one voice: the open decay wins when both bits are set, and a closed hit
      // cuts short an open hat still ringing.
      d.drums.hatDecay = (bits & MusicSong::kOpenHat) ? 0.16f : 0.03f;
    }
  }
  const auto note = [&](const MusicSong::Track& track, Synth& s) {
    if (track.length == 0) return;
    const std::int8_t n = track.notes[static_cast<std::size_t>(d.step % track.length)];
    // A hold leaves frequency, gate and age alone, so the envelope runs on. A rest only drops the
    // gate, and Render fades the note from its present level.
    if (n == MusicSong::kHold) return;
    if (n == MusicSong::kRest) {
      s.gate = false;
      return;
    }
    s.freq = NoteFrequency(song, track, n);
    s.gate = true;
    s.age = 0.0f;
  };
  note(song.bass, d.bass);
  note(song.lead, d.lead);
}

float MusicPlayer::Render(Deck& d) {
  const MusicSong& song = songs_[static_cast<std::size_t>(d.song)];
  // Tempo 120 with 4 steps a beat at 48000 is 6000 samples a step.
  const double samplesPerStep =
      static_cast<double>(sampleRate_) * 60.0 / (static_cast<double>(song.tempo) * song.stepsPerBeat);
  if (d.step < 0) {
    d.step = 0;
    StartStep(d, song);
  } else if ((d.stepPosition += 1.0) >= samplesPerStep) {
    // Subtracting keeps the fraction: at tempo 130 a step is 5538.46 samples, so steps last 5538
    // or 5539 and the beat does not drift.
    d.stepPosition -= samplesPerStep;
    d.step = d.step < (1 << 30) ? d.step + 1 : 0;
    StartStep(d, song);
  }
  const float dt = dt_;
  float out = 0.0f;

  // Drums: a swept sine kick with a knock above it, a noise snare on a tone, a hiss hat.
  Drums& dr = d.drums;
  float drums = 0.0f;
  // Each drum sounds until it has decayed 60 dB, so none is cut off audibly.
  if (dr.kickAge < 0.9f) {
    const float t = dr.kickAge;
    const float f = 48.0f + 110.0f * std::exp(-t / 0.03f);
    // The pitch falls from 158 Hz towards 48, so phase is accumulated; computing it from age times
    // the current pitch would bend the sweep.
    dr.kickPhase += f * dt;
    if (dr.kickPhase >= 1.0f) dr.kickPhase -= 1.0f;
    const float body = std::sin(kTwoPi * dr.kickPhase) * std::exp(-t / 0.13f);
    const float knock = std::sin(2.0f * kTwoPi * dr.kickPhase) * 0.35f * std::exp(-t / 0.04f);
    drums += (body + knock) * dr.kickLevel * std::min(1.0f, t * 2000.0f + 0.05f);
    dr.kickAge += dt;
  }
  if (dr.snareAge < 0.5f) {
    const float t = dr.snareAge;
    const float n = Noise();
    dr.snareFilter += 0.25f * (n - dr.snareFilter);
    dr.snarePhase += 196.0f * dt;
    if (dr.snarePhase >= 1.0f) dr.snarePhase -= 1.0f;
    drums += (0.5f * (n - dr.snareFilter) * std::exp(-t / 0.072f) +
              0.35f * std::sin(kTwoPi * dr.snarePhase) * std::exp(-t / 0.045f)) *
             dr.snareLevel;
    dr.snareAge += dt;
  }
  // Seven decay times leave exp(-7), about 0.0009: a closed hat rings 0.21 s, an open one 1.12 s.
  if (dr.hatAge < dr.hatDecay * 7.0f) {
    const float n = Noise();
    dr.hatFilter += 0.55f * (n - dr.hatFilter);
    drums += 0.22f * (n - dr.hatFilter) * std::exp(-dr.hatAge / dr.hatDecay) * dr.hatLevel;
    dr.hatAge += dt;
  }
  out += drums * song.drumLevel;

  // Bass: a saw through a closing two-pole low-pass, plucked at each note.
  if (song.bass.length > 0) {
    Synth& s = d.bass;
    const float inc = s.freq * dt;
    s.phase += inc;
    if (s.phase >= 1.0f) s.phase -= 1.0f;
    const float osc = s.freq > 0.0f ? Saw(s.phase, inc) : 0.0f;
    // While the gate is open the level follows age: a 4 ms attack, then a fall towards 0.55. Once
    // released it shrinks from wherever it was, with a 40 ms time constant.
    s.env = s.gate ? std::min(1.0f, s.age / 0.004f) * (0.55f + 0.45f * std::exp(-s.age / 0.15f))
                   : s.env * std::exp(-dt / 0.04f);
    const float cutoff = 180.0f + 1500.0f * std::exp(-s.age / 0.09f);
    const float a = 1.0f - std::exp(-kTwoPi * cutoff * dt);
    s.filter += a * (osc - s.filter);
    s.filter2 += a * (s.filter - s.filter2);
    out += s.filter2 * s.env * song.bass.level;
    s.age += dt;
  }

  // Lead: a saw and square blend, softened by a low-pass, with a late vibrato.
  if (song.lead.length > 0) {
    Synth& s = d.lead;
    const float vibrato = s.age > 0.15f ? 1.0f + 0.004f * std::sin(kTwoPi * 5.5f * s.age) : 1.0f;
    const float inc = s.freq * vibrato * dt;
    s.phase += inc;
    if (s.phase >= 1.0f) s.phase -= 1.0f;
    const float b = song.leadBrightness;
    const float osc = s.freq > 0.0f ? (0.6f * Saw(s.phase, inc) + 0.4f * Square(s.phase, inc)) : 0.0f;
    s.env = s.gate ? std::min(1.0f, s.age / 0.01f) * (0.65f + 0.35f * std::exp(-s.age / 0.25f))
                   : s.env * std::exp(-dt / 0.12f);
    const float a = 1.0f - std::exp(-kTwoPi * (900.0f + 3500.0f * b) * dt);
    s.filter += a * (osc - s.filter);
    out += s.filter * s.env * song.lead.level * 0.6f;
    s.age += dt;
  }
  return out;
}

float MusicPlayer::Next() {
  // Gains move before rendering and stop exactly at the target, so a fade step of 1 switches songs
  // within a single sample. A deck at 0 with target 0 is released before Render would use it.
  float out = 0.0f;
  for (Deck& d : decks_) {
    if (d.song < 0) continue;
    if (d.gain < d.target)
      d.gain = std::min(d.target, d.gain + d.fadeStep);
    else if (d.gain > d.target)
      d.gain = std::max(d.target, d.gain - d.fadeStep);
    if (d.gain <= 0.0f && d.target <= 0.0f) {
      d.song = -1;  // faded out: it stops
      continue;
    }
    out += Render(d) * d.gain;
  }
  return out;
}

}  // namespace fl
