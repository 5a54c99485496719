/*
 * Turns authored JSON parameters into sample buffers in two stages. ReadRecipes checks an entry's
 * fields and stores plain numbers in a Recipe; Make then renders that Recipe without going back to
 * the JSON. The limits checked in the first stage keep the divisions and filter coefficients of
 * the second in range, so a Recipe filled by hand has to respect them too. Load and FromContent
 * run both stages in one call. Failures come back as false or an empty optional, with a message.
 */
#include "platform/audio/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "platform/content/Resources.h"

namespace fl {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// to_string writes six decimals, so trailing zeros and then a bare point are cut: 5.000000 becomes
// 5 and 0.450000 becomes 0.45.
std::string Number(float v) {
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// splitmix64: the clip's own noise, independent of the game's shared random source.
struct Noise {
  std::uint64_t state;
  float Next() {
    // The state moves on by a fixed step and the mixing works on a copy, so the sequence depends
    // on the seed alone.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 24 bits give 0..16777215, which a float holds exactly. Dividing by 8388607.5 gives
    // 0..2, and the subtraction centres that on 0.
    return static_cast<float>(z >> 40) / 8388607.5f - 1.0f;  // -1..1
  }
};

std::uint64_t HashName(std::string_view name) {
  std::uint64_t h = 1469598103934665603ULL;
  // Bytes are taken as unsigned, so names outside ASCII hash alike whether plain char is signed or
  // not. The result seeds the noise: another constant here would change how clips sound.
  for (unsigned char c : name) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// Reads a field that must be above `low` (exclusive) and at most `high`.
struct Checker {
  // Held by reference, so the reader must outlive the checker.
  const ContentReader& r;
  std::string error;
  float Positive(std::string_view field, float fallback, float high = 1e9f, bool required = false) {
    float v = required ? r.RequireFloat(field) : r.Float(field, fallback);
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too. Only the first failure is kept; the value is returned even when bad, and callers ask
    // Failed after a batch of reads.
    if (error.empty() && r.Ok() && !(v > 0.0f && v <= high))
      error = r.FieldMessage(
          field, "expected a number above 0 and at most " + Number(high) + ", found " + Number(v));
    return v;
  }
  // Zero passes here, for levels and ramps where it means none; decays go through Positive because
  // they are divided by later.
  float NonNegative(std::string_view field, float fallback, float high = 1e9f) {
    float v = r.Float(field, fallback);
    if (error.empty() && r.Ok() && !(v >= 0.0f && v <= high))
      error = r.FieldMessage(field, "expected a number in 0.." + Number(high) + ", found " + Number(v));
    return v;
  }
  bool Failed() const { return !error.empty() || !r.Ok(); }
  std::string Message() const { return error.empty() ? r.Error() : error; }
};

// 0 → 1 over `samples` with a raised cosine; 1 beyond.
float Rise(float i, float samples) {
  // Tested first, so a ramp of length 0 means no ramp and the division below is not reached.
  if (samples <= 0.0f || i >= samples) return 1.0f;
  if (i <= 0.0f) return 0.0f;
  // A quarter of the way gives 0.5 - 0.5 * 0.707 = 0.146, half way 0.5. The slope is 0 at both
  // ends, which avoids a click.
  return 0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * i / samples);
}

using Recipe = SoundSynth::Recipe;

// Reads the fields in a row and tests them once at the end, so on failure t is already partly
// filled. The error pointer must not be null.
bool ReadThump(const ContentReader& r, int rate, Recipe::Thump& t, std::string* error) {
  Checker c{r, {}};
  // Frequencies stop at 0.45 of the sample rate, a little under the half at which a sampled tone
  // folds back: 21600 Hz at 48000.
  const float nyquist = 0.45f * static_cast<float>(rate);
  t.freqStart = c.Positive("freqStart", 0.0f, nyquist, true);
  t.freqEnd = c.Positive("freqEnd", 0.0f, nyquist, true);
  t.sweep = c.Positive("sweep", 0.03f);
  t.toneLevel = c.NonNegative("toneLevel", 1.0f);
  t.toneDecay = c.Positive("toneDecay", 0.08f);
  t.noiseLevel = c.NonNegative("noiseLevel", 0.4f);
  t.noiseDecay = c.Positive("noiseDecay", 0.03f);
  t.noiseLowpass = c.Positive("noiseLowpass", 2500.0f, nyquist);
  t.clickLevel = c.NonNegative("clickLevel", 0.3f);
  t.clickFreq = c.Positive("clickFreq", 3000.0f, nyquist);
  t.clickDecay = c.Positive("clickDecay", 0.004f);
  t.attack = c.NonNegative("attack", 0.002f, 1.0f);
  t.drive = c.NonNegative("drive", 1.5f, 20.0f);
  t.bodyLevel = c.NonNegative("bodyLevel", 0.0f);
  // A tighter limit than for the other frequencies, as a state-variable filter loses stability
  // when its centre rises towards the sample rate. At 48000 it is 9600 Hz.
  t.bodyFreq = c.Positive("bodyFreq", 1200.0f, 0.2f * static_cast<float>(rate));
  t.bodyQ = c.Positive("bodyQ", 1.2f, 20.0f);
  t.bodyDecay = c.Positive("bodyDecay", 0.05f);
  t.lowpass = c.NonNegative("lowpass", 0.0f, nyquist);
  if (c.Failed()) {
    *error = c.Message();
    return false;
  }
  return true;
}

// Appends to the lists in t, so it expects them empty. Each harmonic and note gets its own
// Checker, which makes a message point at that entry's field.
bool ReadTones(const ContentReader& r, int rate, Recipe::Tones& t, std::string* error) {
  Checker c{r, {}};
  const float nyquist = 0.45f * static_cast<float>(rate);
  t.attack = c.NonNegative("attack", 0.003f, 1.0f);
  t.bend = r.Float("bend", 0.0f);
  for (const ContentReader& h : r.Array("harmonics")) {
    Checker hc{h, {}};
    Recipe::Harmonic one{hc.Positive("ratio", 0.0f, 64.0f, true), hc.NonNegative("level", 1.0f)};
    if (hc.Failed()) {
      *error = hc.Message();
      return false;
    }
    t.harmonics.push_back(one);
  }
  if (t.harmonics.empty()) t.harmonics.push_back({1.0f, 1.0f});
  const auto notes = r.RequireArray("notes");
  // Tested only after the notes were asked for, because Failed also looks at the state of the
  // reader.
  if (c.Failed()) {
    *error = c.Message();
    return false;
  }
  if (notes.empty()) {
    *error = r.FieldMessage("notes", "expected at least one note");
    return false;
  }
  for (const ContentReader& n : notes) {
    Checker nc{n, {}};
    Recipe::Note note;
    note.freq = nc.Positive("freq", 0.0f, nyquist, true);
    // The limit is the longest clip allowed, not this clip's duration; a note placed past the end
    // adds nothing in MakeTones.
    note.at = nc.NonNegative("at", 0.0f, SoundSynth::kMaxDuration);
    note.level = nc.NonNegative("level", 1.0f);
    note.decay = nc.Positive("decay", 0.2f);
    if (nc.Failed()) {
      *error = nc.Message();
      return false;
    }
    t.notes.push_back(note);
  }
  return true;
}

// Reads what both kinds share, then hands the same reader on for the fields of the one kind named.
bool ReadOne(const ContentReader& r, int rate, std::uint64_t fileSeed, Recipe& recipe, std::string* error) {
  Checker c{r, {}};
  recipe.name = r.RequireString("name");
  const std::string kind = r.RequireString("kind");
  const float duration = c.Positive("duration", 0.0f, SoundSynth::kMaxDuration, true);
  recipe.gain = c.Positive("gain", 0.8f, 1.0f);
  recipe.fadeIn = c.NonNegative("fadeIn", 0.001f, 1.0f);
  recipe.fadeOut = c.NonNegative("fadeOut", 0.02f, 1.0f);
  const int ownSeed = r.Int("seed", 0);
  if (c.Failed()) {
    *error = c.Message();
    return false;
  }
  if (recipe.name.empty()) {
    *error = r.FieldMessage("name", "expected a non-empty name");
    return false;
  }
  recipe.file = r.File();
  recipe.path = r.Path();
  recipe.sampleRate = rate;
  // Rounded to the nearest sample: 0.25 s at 48000 gives 12000 frames. A duration under half a
  // sample gives 0 frames, which Make reports as silent.
  recipe.frames = static_cast<std::size_t>(std::lround(duration * static_cast<float>(rate)));
  // Mixing in the name gives the clips of one file different noise and keeps it unchanged when
  // entries are reordered. A seed of the entry's own replaces both parts.
  recipe.seed = r.Has("seed") ? static_cast<std::uint64_t>(ownSeed) : fileSeed ^ HashName(recipe.name);
  if (kind == "thump") {
    recipe.kind = Recipe::Kind::Thump;
    return ReadThump(r, rate, recipe.thump, error);
  }
  if (kind == "tones") {
    recipe.kind = Recipe::Kind::Tones;
    return ReadTones(r, rate, recipe.tones, error);
  }
  *error = r.FieldMessage("kind", "expected \"thump\" or \"tones\", found \"" + kind + "\"");
  return false;
}

void MakeThump(const Recipe::Thump& t, int rate, std::uint64_t seed, std::vector<float>& out) {
  Noise noise{seed};
  const float dt = 1.0f / static_cast<float>(rate);
  // The share of the gap to the input that a one-pole filter closes per sample: 2500 Hz at 48000
  // gives 1 - exp(-0.327) = 0.279.
  const float lowpass = 1.0f - std::exp(-kTwoPi * t.noiseLowpass * dt);
  const float attackSamples = t.attack * static_cast<float>(rate);
  float phase = 0.0f, clickPhase = 0.0f, filtered = 0.0f;
  // Exponential envelopes advance by one constant factor per sample.
  const float sweepStep = std::exp(-dt / t.sweep), toneStep = std::exp(-dt / t.toneDecay);
  // A decay is the time in which its envelope falls to 1/e, about 0.37, not the time to silence.
  const float noiseStep = std::exp(-dt / t.noiseDecay), clickStep = std::exp(-dt / t.clickDecay);
  float sweepEnv = 1.0f, toneEnv = 1.0f, noiseEnv = 1.0f, clickEnv = 1.0f;
  // The body: noise through a state-variable band-pass at bodyFreq.
  const float bodyF = 2.0f * std::sin(std::numbers::pi_v<float> * t.bodyFreq * dt);
  const float bodyDamp = 1.0f / t.bodyQ;
  const float bodyStep = std::exp(-dt / t.bodyDecay);
  float bodyLow = 0.0f, bodyBand = 0.0f, bodyEnv = 1.0f;
  // A coefficient of 1 makes outLow follow s directly, which switches the filter off without a
  // branch in the loop.
  const float outCoef = t.lowpass > 0.0f ? 1.0f - std::exp(-kTwoPi * t.lowpass * dt) : 1.0f;
  float outLow = 0.0f;
  const float drive = t.drive;
  // Brings an input of 1 back to 1 after the saturation, so drive bends the shape more than it
  // raises the level: 1 / tanh(1.5) = 1.105.
  const float driveNorm = drive > 0.0f ? 1.0f / std::tanh(drive) : 1.0f;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float freq = t.freqEnd + (t.freqStart - t.freqEnd) * sweepEnv;
    phase += kTwoPi * freq * dt;
    // One subtraction is enough: the frequency stays under half the sample rate, so a step is less
    // than half a turn.
    if (phase > kTwoPi) phase -= kTwoPi;
    filtered += lowpass * (noise.Next() - filtered);
    // A second draw, so the body does not reuse the value just filtered. Changing the number or
    // order of draws changes the noise of the thumps.
    const float white = noise.Next();
    bodyLow += bodyF * bodyBand;
    // Uses the bodyLow updated on the line above; swapping the two lines gives a different filter.
    bodyBand += bodyF * (white - bodyLow - bodyDamp * bodyBand);
    float s = t.toneLevel * std::sin(phase) * toneEnv + t.noiseLevel * filtered * 2.0f * noiseEnv +
              t.bodyLevel * bodyBand * bodyEnv;
    s *= Rise(static_cast<float>(i), attackSamples);
    // Added after the attack ramp, so the click stays sharp while the rest is still rising. Its
    // sine starts at phase 0, hence without a step.
    s += t.clickLevel * std::sin(clickPhase) * clickEnv;
    clickPhase += kTwoPi * t.clickFreq * dt;
    if (clickPhase > kTwoPi) clickPhase -= kTwoPi;
    if (drive > 0.0f) s = std::tanh(drive * s) * driveNorm;
    sweepEnv *= sweepStep;
    toneEnv *= toneStep;
    noiseEnv *= noiseStep;
    clickEnv *= clickStep;
    bodyEnv *= bodyStep;
    outLow += outCoef * (s - outLow);
    out[i] = outLow;
  }
}

// False when `stop` was set before every partial was made.
bool MakeTones(const Recipe::Tones& t, int rate, std::vector<float>& out, const std::atomic<bool>* stop) {
  const float nyquist = 0.45f * static_cast<float>(rate);
  const float dt = 1.0f / static_cast<float>(rate);
  const float attackSamples = t.attack * static_cast<float>(rate);
  const float bend = t.bend;
  // Partials are added one at a time over the whole buffer, so out must arrive zeroed.
  for (const Recipe::Note& n : t.notes) {
    const auto first = static_cast<std::size_t>(n.at * static_cast<float>(rate));
    for (const Recipe::Harmonic& h : t.harmonics) {
      if (n.freq * h.ratio >= nyquist) continue;  // would fold back as a false tone
      // Asked once per partial, not per sample, so a stop waits for at most the partial in
      // progress. Relaxed order is enough, as the flag hands over no other data.
      if (stop && stop->load(std::memory_order_relaxed)) return false;
      float phase = 0.0f;
      // Envelope and pitch bend advance by constant factors per sample; a note stops once
      // it has decayed below hearing.
      const float decayStep = std::exp(-dt / n.decay);
      // Twelve semitones make an octave: a bend of 12 doubles the pitch in one second.
      const float bendStep = std::exp2(bend * dt / 12.0f);
      float env = 1.0f;
      // The bend runs on the clip's time, not the note's: with a bend of 12, a note at 0.5 s
      // already starts 1.414 times as high.
      float bendFactor = std::exp2(bend * (static_cast<float>(first) * dt) / 12.0f);
      for (std::size_t i = first; i < out.size(); ++i) {
        const float sinceStart = static_cast<float>(i - first);
        // The envelope reaches 1e-6 after about 13.8 decays, so a decay of 0.2 s runs for some 2.8
        // s. The second test lets a slow attack finish first.
        if (env < 1e-6f && sinceStart > attackSamples) break;
        const float f = n.freq * h.ratio * bendFactor;
        out[i] += n.level * h.level * std::sin(phase) * env * Rise(sinceStart, attackSamples);
        phase += kTwoPi * f * dt;
        if (phase > kTwoPi) phase -= kTwoPi;
        env *= decayStep;
        bendFactor *= bendStep;
      }
    }
  }
  return true;
}

}  // namespace

bool SoundSynth::ReadRecipes(const ContentReader& r, int sampleRate, std::vector<Recipe>* recipes,
                             std::string* error) {
  // Cleared before anything can fail, so the caller does not mistake old entries for this read's.
  recipes->clear();
  auto fail = [&](std::string m) {
    if (error) *error = std::move(m);
    return false;
  };
  if (sampleRate < 8000 || sampleRate > 192000)
    return fail("SoundSynth: sample rate " + std::to_string(sampleRate) + " is not usable");
  const auto fileSeed = static_cast<std::uint64_t>(r.Int("seed", 1));
  const auto entries = r.RequireArray("sounds");
  if (!r.Ok()) return fail(r.Error());
  recipes->reserve(entries.size());
  std::set<std::string> names;
  std::string message;
  for (const ContentReader& e : entries) {
    Recipe recipe;
    // ReadOne writes through its pointer unchecked, so it gets a local string; fail then copes
    // with a caller who passed no error.
    if (!ReadOne(e, sampleRate, fileSeed, recipe, &message)) return fail(message);
    const bool repeated = !names.insert(recipe.name).second;
    // Copied because the recipe is moved away before the message is built.
    const std::string name = recipe.name;
    recipes->push_back(std::move(recipe));
    if (repeated)
      return fail(e.FieldMessage("name", "expected a name not used before, found \"" + name + "\""));
  }
  return true;
}

bool SoundSynth::LoadRecipes(int sampleRate, std::vector<Recipe>* recipes, std::string* error,
                             std::string_view resource) {
  // Cleared here as well, because ReadRecipes is not reached when loading fails.
  recipes->clear();
  auto json = Resources::LoadJson(resource, error);
  if (!json) return false;
  return ReadRecipes(ContentReader(std::string(resource) + ".json", std::move(*json)), sampleRate, recipes,
                     error);
}

std::optional<AudioClip> SoundSynth::Make(const Recipe& recipe, std::string* error,
                                          const std::atomic<bool>* stop) {
  auto fail = [&](std::string m) -> std::optional<AudioClip> {
    if (error) *error = std::move(m);
    return std::nullopt;
  };
  if (stop && stop->load(std::memory_order_relaxed)) return fail("SoundSynth: stopped");
  const int rate = recipe.sampleRate;
  std::vector<float> samples(recipe.frames, 0.0f);
  // A thump runs to its end once begun; only tones look at stop on the way.
  if (recipe.kind == Recipe::Kind::Thump)
    MakeThump(recipe.thump, rate, recipe.seed, samples);
  else if (!MakeTones(recipe.tones, rate, samples, stop))
    return fail("SoundSynth: stopped");

  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  // Also catches an empty buffer. Without this return the scale below would divide by 0.
  if (!(peak > 0.0f)) {
    const std::string path = recipe.path.empty() ? std::string("name") : recipe.path + ".name";
    return fail(recipe.file + ": field \"" + path + "\": the sound \"" + recipe.name + "\" came out silent");
  }
  // The peak is measured before the fades, which can only lower a sample: gain 0.8 over a peak of
  // 1.6 scales by 0.5.
  const float scale = recipe.gain / peak;
  const float n = static_cast<float>(samples.size());
  // At least one sample, so Rise gives 0 at the first index; a length of 0 would give 1 and leave
  // a step there.
  const float inSamples = std::max(1.0f, recipe.fadeIn * static_cast<float>(rate));
  const float outSamples = std::max(1.0f, recipe.fadeOut * static_cast<float>(rate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Counts down to 0 at the last sample, so the same ramp serves the end. Where the fades of a
    // short clip overlap, their factors multiply.
    const float fromEnd = n - 1.0f - static_cast<float>(i);
    samples[i] *= scale * Rise(static_cast<float>(i), inSamples) * Rise(fromEnd, outSamples);
  }
  return AudioClip(recipe.name, rate, std::move(samples));
}

// All or nothing: one clip that cannot be made discards those already made.
std::optional<std::vector<AudioClip>> SoundSynth::FromContent(const ContentReader& r, int sampleRate,
                                                              std::string* error) {
  std::vector<Recipe> recipes;
  std::string recipeError;
  const bool read = ReadRecipes(r, sampleRate, &recipes, &recipeError);
  std::vector<AudioClip> clips;
  clips.reserve(recipes.size());
  std::string message;
  // The entries before a faulty one are made first, so a silent one among them is the error.
  for (const Recipe& recipe : recipes) {
    auto clip = Make(recipe, &message);
    if (!clip) {
      if (error) *error = std::move(message);
      return std::nullopt;
    }
    clips.push_back(std::move(*clip));
  }
  if (!read) {
    if (error) *error = std::move(recipeError);
    return std::nullopt;
  }
  return clips;
}

std::optional<std::vector<AudioClip>> SoundSynth::Load(int sampleRate, std::string* error,
                                                       std::string_view resource) {
  auto json = Resources::LoadJson(resource, error);
  if (!json) return std::nullopt;
  return FromContent(ContentReader(std::string(resource) + ".json", std::move(*json)), sampleRate, error);
}

}  // namespace fl
