/*
 * Checks the audio code by rendering sound into memory and measuring it: level as RMS or peak,
 * pitch as zero crossings, and synthesised clips sample by sample. The mixer tests own a mixer and
 * pull frames from it, while the source tests go through an engine scene and read back what the
 * recording output noted. The later tests cover the sounds read from JSON and their synthesis on
 * worker threads, where a lookup may wait, make a clip or find that there is none. Mixer, output,
 * clips and content folder behind the static calls are shared by the whole process, so tests that
 * touch them reset them first and usually again at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/SoundSynth.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "tests/platform/TempFolder.h"

using namespace fl;

namespace {

// The phase starts at 0 and the length is cut down to whole samples, so Sine(440, 0.5) has 24000
// of them at 48 kHz. Tests work out from this when a voice should run out.
AudioClip Sine(float freq, float seconds, int rate = 48000, float amplitude = 0.5f,
               std::string name = "sine") {
  std::vector<float> s(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * freq * static_cast<float>(i) /
                                static_cast<float>(rate));
  return AudioClip(std::move(name), rate, std::move(s));
}

// Mixing moves the voices on, so a second Render on the same mixer carries on where the first one
// stopped. The chunks stand in for a device's callbacks.
std::vector<float> Render(AudioMixer& mixer, int frames, int chunk = 512) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  // The last chunk is shortened to fit the buffer: 1000 frames are mixed as 512 and then 488. The
  // offset is doubled because a frame is two floats, left and right.
  for (int done = 0; done < frames; done += chunk)
    mixer.Mix(out.data() + 2 * done, std::min(chunk, frames - done));
  return out;
}

// Over the left channel of frames [from, to).
float Rms(const std::vector<float>& s, int from, int to) {
  // Summed in double so that thousands of small squares don't drown in float rounding. The range
  // must not be empty, since its length is the divisor.
  double sum = 0.0;
  for (int f = from; f < to; ++f) sum += static_cast<double>(s[2 * f]) * s[2 * f];
  return static_cast<float>(std::sqrt(sum / (to - from)));
}

// Counts sign changes between neighbouring frames of the left channel, with 0 taken as positive. A
// sine changes sign twice per period, so 440 Hz over a quarter of a second gives about 220.
int ZeroCrossings(const std::vector<float>& s, int from, int to) {
  int n = 0;
  for (int f = from + 1; f < to; ++f) n += (s[2 * (f - 1)] < 0.0f) != (s[2 * f] < 0.0f) ? 1 : 0;
  return n;
}

// Looks at both channels. A NaN never becomes the peak, because std::max keeps its first argument
// when the comparison fails, so finiteness needs a check of its own.
float Peak(const std::vector<float>& s) {
  float p = 0.0f;
  for (float x : s) p = std::max(p, std::fabs(x));
  return p;
}

TEST(AudioMixer, RmsScalesWithVolumeAndMasterVolume) {
  const AudioClip clip = Sine(440.0f, 1.0f);
  // Each measurement gets a fresh mixer, so no voice or gain is carried over from the one before.
  auto rmsAt = [&](float volume, float master) {
    AudioMixer mixer;
    mixer.SetMasterVolume(master);
    AudioMixer::VoiceSettings s;
    s.volume = volume;
    mixer.Play(clip, s);
    // Leaves out the first 480 frames, 10 ms at 48 kHz, so that the start of the voice doesn't
    // weigh on the steady level.
    return Rms(Render(mixer, 9600), 480, 9600);
  };
  const float full = rmsAt(1.0f, 1.0f);
  // The RMS of a sine is its amplitude over the square root of 2, here about 0.354, so this pins
  // volume 1 to unity gain. The later checks are ratios to this value.
  EXPECT_NEAR(full, 0.5f / std::sqrt(2.0f), 0.005f);
  for (float v : {0.5f, 0.25f, 0.1f}) EXPECT_NEAR(rmsAt(v, 1.0f) / full, v, 0.01f) << "volume " << v;
  EXPECT_NEAR(rmsAt(1.0f, 0.5f) / full, 0.5f, 0.01f);
  // The two volumes multiply: 0.5 times 0.5 leaves a quarter.
  EXPECT_NEAR(rmsAt(0.5f, 0.5f) / full, 0.25f, 0.01f);
}

TEST(AudioMixer, BothChannelsCarryTheVoice) {
  AudioMixer mixer;
  // The clip is a temporary that is gone before Render runs, so the voice itself has to keep the
  // samples alive.
  mixer.Play(Sine(300.0f, 0.2f), {});
  const auto out = Render(mixer, 2000);
  for (int f = 0; f < 2000; ++f) ASSERT_EQ(out[2 * f], out[2 * f + 1]);
}

// The frequency heard is 440 Hz times the pitch, whatever the two rates are: a clip at another
// rate than the mixer has to be resampled without changing its tone.
struct PitchCase {
  int clipRate;
  int mixerRate;
  float pitch;
  float heardFrequency;  // of a 440 Hz clip
};

class AudioPitchTest : public ::testing::TestWithParam<PitchCase> {};

TEST_P(AudioPitchTest, PitchScalesTheZeroCrossingRate) {
  const PitchCase c = GetParam();
  AudioMixer mixer(c.mixerRate);
  AudioMixer::VoiceSettings s;
  s.pitch = c.pitch;
  // Two seconds last long enough for each case: even at pitch 2 the clip covers a full second, and
  // only a quarter of a second is rendered.
  mixer.Play(Sine(440.0f, 2.0f, c.clipRate), s);
  const int frames = c.mixerRate / 4;
  const auto out = Render(mixer, frames);
  // Two crossings per period over 0.25 s: 880 Hz should give 440.
  const float expected = 2.0f * c.heardFrequency * 0.25f;
  // Allows 2 % plus two crossings for the cut-off periods at the ends, so 220 expected crossings
  // may be off by 6.4.
  EXPECT_NEAR(static_cast<float>(ZeroCrossings(out, 0, frames)), expected, expected * 0.02f + 2.0f);
}

// The last two cases mix clip and mixer rates. The final one has to advance 48000 / 44100 * 1.5,
// about 1.63 clip samples, for each output frame.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioPitchTest,
    ::testing::Values(PitchCase{48000, 48000, 1.0f, 440.0f}, PitchCase{48000, 48000, 2.0f, 880.0f},
                      PitchCase{48000, 48000, 0.5f, 220.0f}, PitchCase{44100, 44100, 2.0f, 880.0f},
                      PitchCase{24000, 48000, 1.0f, 440.0f}, PitchCase{48000, 44100, 1.5f, 660.0f}));

TEST(AudioMixer, PitchedUpClipEndsSooner) {
  const AudioClip clip = Sine(440.0f, 0.5f);  // 24000 frames
  AudioMixer mixer;
  AudioMixer::VoiceSettings fast;
  fast.pitch = 2.0f;
  const auto normalId = mixer.Play(clip, {});
  const auto fastId = mixer.Play(clip, fast);
  // At pitch 2 the 24000 clip frames are used up after 12000 output frames; the extra 100 are
  // margin. The normal voice is then only halfway through.
  Render(mixer, 12100);
  EXPECT_FALSE(mixer.IsPlaying(fastId));
  EXPECT_TRUE(mixer.IsPlaying(normalId));
  // Brings the total to 24100 frames, just past the end of the normal voice.
  Render(mixer, 12000);
  EXPECT_FALSE(mixer.IsPlaying(normalId));
  EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
  EXPECT_EQ(Peak(Render(mixer, 512)), 0.0f);
}

TEST(AudioMixer, VoicePoolIsCappedAndTheOldestVoiceIsReplaced) {
  AudioMixer mixer;
  const AudioClip clip = Sine(200.0f, 1.0f, 48000, 0.01f);
  std::vector<AudioMixer::VoiceId> ids;
  // Nothing is rendered between the calls, so no voice can finish by itself and the last eight
  // calls find the pool full.
  for (int i = 0; i < AudioMixer::kVoiceCount + 8; ++i) ids.push_back(mixer.Play(clip, {}));
  EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kVoiceCount);
  EXPECT_EQ(mixer.StolenVoiceCount(), 8);
  // An id stands for one Play call, not for a place in the pool: the places of the first eight
  // voices are in use again, yet their ids report that they have stopped.
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(mixer.IsPlaying(ids[static_cast<std::size_t>(i)])) << i;
  for (std::size_t i = 8; i < ids.size(); ++i) EXPECT_TRUE(mixer.IsPlaying(ids[i])) << i;
}

TEST(AudioMixer, ManyLoudVoicesNeverGoAboveFullScale) {
  AudioMixer mixer;
  AudioMixer::VoiceSettings loud;
  loud.volume = 4.0f;
  // Full-scale sines at four times their volume, 7 Hz apart so that they drift in and out of step
  // instead of adding up the same way throughout.
  for (int i = 0; i < AudioMixer::kVoiceCount; ++i)
    mixer.Play(Sine(110.0f + 7.0f * static_cast<float>(i), 1.0f, 48000, 1.0f), loud);
  const auto out = Render(mixer, 24000, 256);
  // The small addition only allows for float rounding at the ceiling.
  EXPECT_LE(Peak(out), AudioMixer::kCeiling + 1e-6f);
  // The second half of the render must still be loud, which a mixer that met the ceiling by
  // dropping the sound would fail.
  EXPECT_GT(Rms(out, 12000, 24000), 0.2f) << "limited, not silenced";
}

// Runs Mix on one thread against Play, SetSource and Stop on another. The output must stay finite
// and under the ceiling however the calls interleave.
TEST(AudioMixer, MixesOnAnotherThreadWhileTheGameStartsAndBendsVoices) {
  AudioMixer mixer;
  // At 2400 frames the clip is short against the 102400 frames mixed, so voices can run out by
  // themselves while others are started.
  const AudioClip clip = Sine(330.0f, 0.05f, 48000, 0.9f);
  const std::uint32_t source = AudioMixer::NewSourceId();
  // Plain variables are enough: only the device thread touches them while it runs, and join orders
  // its writes before the checks below.
  float peak = 0.0f;
  bool finite = true;
  std::thread device([&] {
    std::vector<float> out(2 * 256);
    for (int i = 0; i < 400; ++i) {
      mixer.Mix(out.data(), 256);
      for (float x : out) {
        // Tested apart from the peak, because std::max would pass over a NaN.
        finite = finite && std::isfinite(x);
        peak = std::max(peak, std::fabs(x));
      }
    }
  });
  AudioMixer::VoiceSettings s;
  s.source = source;
  s.volume = 3.0f;
  for (int i = 0; i < 2000; ++i) {
    const auto id = mixer.Play(clip, s);
    // Both values drift with each round, from 0.5 to about 0.9 and from 1.0 to about 2.0, and the
    // flag is set on every seventh, so the mixing thread keeps meeting changed settings.
    mixer.SetSource(source, 0.5f + 0.0002f * static_cast<float>(i), 1.0f + 0.0005f * static_cast<float>(i),
                    i % 7 == 0);
    if (i % 3 == 0) mixer.Stop(id);
  }
  device.join();
  EXPECT_TRUE(finite);
  EXPECT_LE(peak, AudioMixer::kCeiling + 1e-6f);
  EXPECT_LE(mixer.ActiveVoiceCount(), AudioMixer::kVoiceCount);
}

TEST(AudioMixer, MuteAndStopFadeOutWithinTheGlide) {
  // The length of a fade in frames. The conversion cuts off the fraction, so 1 is added to be sure
  // that the fade is over.
  const int glide = static_cast<int>(AudioMixer::kGlideSeconds * 48000.0f) + 1;
  AudioMixer mixer;
  mixer.Play(Sine(440.0f, 2.0f), {});
  // Lets the voice get going, so that the mute has something to fade.
  Render(mixer, 1000);
  mixer.SetMuted(true);
  auto out = Render(mixer, 2000);
  // The left samples of frames 1 to 3. Three are added up because a sine can be near 0 at any
  // single one, and absolute values keep them from cancelling out.
  EXPECT_GT(std::fabs(out[2]) + std::fabs(out[4]) + std::fabs(out[6]), 0.0f) << "no hard cut";
  // Frames are two floats wide, hence 2 * glide. After the fade the output has to be exactly 0,
  // not merely quiet.
  EXPECT_EQ(Peak(std::vector<float>(out.begin() + 2 * glide, out.end())), 0.0f);
  mixer.SetMuted(false);
  out = Render(mixer, 2000);
  // The muted voice has gone on rather than ended, so it comes back near its usual 0.354 once the
  // gain has risen again.
  EXPECT_GT(Rms(out, glide, 2000), 0.3f);

  const auto id = mixer.Play(Sine(300.0f, 2.0f), {});
  mixer.Stop(id);
  // A stopped voice counts as not playing at once, even though its fade is still to be mixed.
  EXPECT_FALSE(mixer.IsPlaying(id));
  // Needed for the first voice, which has used only 5000 of its 96000 frames and would otherwise
  // keep sounding.
  mixer.StopAll();
  out = Render(mixer, 2000);
  EXPECT_EQ(Peak(std::vector<float>(out.begin() + 2 * glide, out.end())), 0.0f);
  EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
}

TEST(AudioMixer, RefusesEmptyClipsAndSanitisesInput) {
  AudioMixer mixer;
  // Id 0 means that no voice was started. The next line shows that a name doesn't help: a clip
  // without samples is refused too.
  EXPECT_EQ(mixer.Play(AudioClip(), {}), 0u);
  EXPECT_EQ(mixer.Play(AudioClip("none", 48000, {}), {}), 0u);
  // The constructor replaces samples that are not finite with 0, so a NaN can't reach the mix
  // through a clip.
  const AudioClip bad("bad", 48000, {0.5f, NAN, INFINITY, -0.5f});
  EXPECT_EQ(bad.Samples()[1], 0.0f);
  EXPECT_EQ(bad.Samples()[2], 0.0f);
  AudioMixer::VoiceSettings s;
  // A NaN volume and a negative pitch must not spread into the output. The test asks only for
  // finite samples, not for a certain level.
  s.volume = NAN;
  s.pitch = -3.0f;
  mixer.Play(Sine(440.0f, 0.1f), s);
  const auto out = Render(mixer, 1024);
  for (float x : out) ASSERT_TRUE(std::isfinite(x));
  mixer.Mix(nullptr, 64);  // ignored
}

// Resets the shared audio state on both sides of a test. After a reset the output is the recorder,
// which Pull and the checks rely on.
class AudioSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { Audio::Reset(); }
  void TearDown() override { Audio::Reset(); }
  AudioSource& MakeSource() {
    return engine.CurrentScene().CreateObject("source").AddComponent<AudioSource>();
  }
  // Renders through the recorder, which moves the shared mixer on by that many frames. It works
  // only while the recorder is the output, since Recorder() is null once a device is open.
  std::vector<float> Pull(int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    Audio::Recorder()->Render(out.data(), frames);
    return out;
  }
  // Declared before the engine, which is constructed with a reference to it; members are destroyed
  // in reverse order, so the backend also outlives the engine.
  HeadlessBackend backend;
  Engine engine{backend};
};

TEST_F(AudioSourceTest, RecorderSeesOneShotsWithTheirVolumePitchAndFrame) {
  AudioSource& source = MakeSource();
  source.SetVolume(0.5f);
  source.SetPitch(1.25f);
  const AudioClip hit = Sine(200.0f, 0.1f, 48000, 0.5f, "punch3");
  engine.RunFrame();
  engine.RunFrame();
  // Two frames have run by now, so this sound is noted with frame 2, and the next two with frame
  // 3.
  source.PlayOneShot(hit, 0.8f);
  engine.RunFrame();
  source.PlayOneShot(hit);
  source.Play(Sine(100.0f, 0.1f, 48000, 0.5f, "music"));

  RecordingAudioOutput* rec = Audio::Recorder();
  ASSERT_NE(rec, nullptr);
  // Sounds are noted when they are started; nothing has been rendered up to here.
  ASSERT_EQ(rec->Played().size(), 3u);
  const PlayedSound& first = rec->Played()[0];
  EXPECT_EQ(first.clip, "punch3");
  // The volume of the call multiplies that of the source: 0.8 * 0.5 = 0.4. The second one-shot
  // gives none and keeps the source's 0.5.
  EXPECT_FLOAT_EQ(first.volume, 0.4f);
  EXPECT_FLOAT_EQ(first.pitch, 1.25f);
  EXPECT_EQ(first.frame, 2);
  EXPECT_TRUE(first.oneShot);
  EXPECT_FLOAT_EQ(rec->Played()[1].volume, 0.5f);
  EXPECT_EQ(rec->Played()[1].frame, 3);
  EXPECT_FALSE(rec->Played()[2].oneShot);
  EXPECT_EQ(rec->Count("punch3"), 2);
  EXPECT_FALSE(Audio::Output().PlaysSound());
}

TEST_F(AudioSourceTest, OneShotsLayerOnTopOfTheSourcesOwnClip) {
  AudioSource& source = MakeSource();
  source.SetLoop(true);
  // Only 2400 frames long, so without the loop it would be over long before the last count.
  source.Play(Sine(220.0f, 0.05f));
  source.PlayOneShot(Sine(330.0f, 1.0f));
  source.PlayOneShot(Sine(440.0f, 1.0f));
  EXPECT_EQ(Audio::Mixer().ActiveVoiceCount(), 3);
  source.Play();  // replaces its own clip, keeps the one-shots
  // Gives the replaced voice time to fade and leave the mixer; the new voice and the two one-shots
  // make three.
  Pull(1000);
  EXPECT_EQ(Audio::Mixer().ActiveVoiceCount(), 3);
  // The one-shots last 48000 frames and 49000 have now been pulled, so only the loop is left.
  Pull(48000);
  EXPECT_EQ(Audio::Mixer().ActiveVoiceCount(), 1) << "the looping clip goes on";
  EXPECT_TRUE(source.IsPlaying());
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  // The source reports that it has stopped right away, but its voice leaves the mixer only after
  // the fade.
  Pull(1000);
  EXPECT_EQ(Audio::Mixer().ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, SourcePitchAndVolumeBendWhatIsAlreadySounding) {
  AudioSource& source = MakeSource();
  // Three seconds are 144000 clip frames. The test uses 12000 at pitch 1 and about 24000 at pitch
  // 2, so the sound can't run out midway.
  source.PlayOneShot(Sine(440.0f, 3.0f));
  auto before = Pull(12000);
  source.SetPitch(2.0f);
  source.SetVolume(0.5f);
  auto after = Pull(12000);
  // The same number of frames at twice the pitch has twice the crossings, so the ratio gives the
  // change of pitch without knowing the tone.
  EXPECT_NEAR(static_cast<float>(ZeroCrossings(after, 0, 12000)) / ZeroCrossings(before, 0, 12000), 2.0f,
              0.05f);
  // The first 1000 frames are left out because the volume glides to its new value rather than
  // jumping.
  EXPECT_NEAR(Rms(after, 1000, 12000) / Rms(before, 1000, 12000), 0.5f, 0.02f);
  source.SetMute(true);
  after = Pull(2000);
  // The offset counts floats, so 1000 skips 500 frames, about 10 ms, for the fade.
  EXPECT_EQ(Peak(std::vector<float>(after.begin() + 1000, after.end())), 0.0f);
}

TEST_F(AudioSourceTest, InactiveSourcePlaysNothingAndFallsSilentWhenDeactivated) {
  AudioSource& source = MakeSource();
  source.PlayOneShot(Sine(440.0f, 1.0f, 48000, 0.5f, "a"));
  EXPECT_TRUE(source.IsPlaying());
  source.Owner().SetActive(false);
  EXPECT_FALSE(source.IsPlaying());
  // Neither a sound from an inactive source nor an empty clip is noted, so the list still holds
  // just "a".
  source.PlayOneShot(Sine(440.0f, 1.0f, 48000, 0.5f, "b"));
  EXPECT_EQ(Audio::Recorder()->Count("b"), 0);
  source.PlayOneShot(AudioClip(), 1.0f);
  EXPECT_EQ(Audio::Recorder()->Played().size(), 1u);
}

// A device output that opens or refuses, and counts its calls.
class FakeDevice : public AudioOutput {
 public:
  // The counter belongs to the test and must outlive the device, which is handed over to Audio and
  // closed from there.
  FakeDevice(bool opens, int* closes) : opens_(opens), closes_(closes) {}
  bool Open(AudioMixer&) override { return opens_; }
  void Close() override { ++*closes_; }
  bool PlaysSound() const override { return true; }

 private:
  bool opens_;
  int* closes_;
};

TEST_F(AudioSourceTest, WithoutADeviceSoundsAreRecordedInstead) {
  int closes = 0;
  {
    LogCapture capture;
    // A device that won't open is replaced by the recorder, with a log line, so the game goes on
    // without sound. A null output ends the same way.
    EXPECT_FALSE(Audio::SetOutput(std::make_unique<FakeDevice>(false, &closes)));
    EXPECT_TRUE(capture.Contains("no audio device"));
  }
  EXPECT_NE(Audio::Recorder(), nullptr);
  EXPECT_FALSE(Audio::SetOutput(nullptr));
  EXPECT_NE(Audio::Recorder(), nullptr);
  EXPECT_TRUE(Audio::SetOutput(std::make_unique<FakeDevice>(true, &closes)));
  // With a real device in place nothing is recorded, so code that uses the recorder has to expect
  // null.
  EXPECT_EQ(Audio::Recorder(), nullptr);
  EXPECT_TRUE(Audio::Output().PlaysSound());
  Audio::Reset();
  // Both fakes share the counter, so a total of 1 also means that the device which refused to open
  // was not closed as well.
  EXPECT_EQ(closes, 1) << "the device is closed before the mixer goes";
  EXPECT_NE(Audio::Recorder(), nullptr);
}

TEST(AudioSynth, ContentClipsAreAudibleFadedAndDeterministic) {
  Resources::SetContentFolder({});
  std::string error;
  auto clips = SoundSynth::Load(48000, &error);
  ASSERT_TRUE(clips) << error;
  // A second, independent synthesis to compare with, sample by sample and in the same order.
  auto again = SoundSynth::Load(48000, &error);
  ASSERT_TRUE(again) << error;
  std::set<std::string> names;
  for (std::size_t i = 0; i < clips->size(); ++i) {
    const AudioClip& c = (*clips)[i];
    names.insert(c.Name());
    SCOPED_TRACE(c.Name());
    const auto s = c.Samples();
    // Stops the test on a short clip, since the checks below index samples from both ends.
    ASSERT_GT(s.size(), 64u);
    float peak = 0.0f;
    double sum = 0.0;
    for (float x : s) {
      peak = std::max(peak, std::fabs(x));
      sum += static_cast<double>(x) * x;
    }
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
    // A peak alone could come from a single click; the RMS shows that the clip has a body.
    EXPECT_GT(std::sqrt(sum / static_cast<double>(s.size())), 0.01);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
    // Faded at both ends: the first and last few samples barely leave 0.
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_LT(std::fabs(s[k]), 0.02f) << "start sample " << k;
      EXPECT_LT(std::fabs(s[s.size() - 1 - k]), 0.02f) << "end sample " << k;
    }
    EXPECT_EQ(c.SampleRate(), 48000);
    const auto t = (*again)[i].Samples();
    // With both ends given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(s.begin(), s.end(), t.begin(), t.end())) << "same samples on every build";
  }
  const std::set<std::string> expected{"punch", "punch1",   "punch2",     "punch3",   "punch4",      "punch5",
                                       "kick1", "kick2",    "coin",       "button",   "upgrade",     "win",
                                       "lose",  "hitTaken", "boostStart", "boostEnd", "bossEntrance"};
  EXPECT_EQ(names, expected);
  for (const AudioClip& c : *clips) {
    // Every clip has faded out before it ends: its last 5 ms stay below -40 dBFS.
    const auto s = c.Samples();
    float tail = 0.0f;
    // 240 samples are 5 ms at 48 kHz. The size is unsigned, so a clip must have at least that many
    // for the start index to be valid.
    for (std::size_t k = s.size() - 240; k < s.size(); ++k) tail = std::max(tail, std::fabs(s[k]));
    EXPECT_LT(tail, 0.01f) << c.Name();
  }

  // Only for names known to exist, because the result of the search is dereferenced directly. It
  // returns a copy, yet the views taken from it below stay valid: copies share their samples with
  // the clips in the list.
  auto find = [&](const std::string& name) {
    return *std::find_if(clips->begin(), clips->end(), [&](const AudioClip& c) { return c.Name() == name; });
  };
  const auto p0 = find("punch").Samples();
  const auto p1 = find("punch1").Samples();
  EXPECT_FALSE(std::equal(p0.begin(), p0.end(), p1.begin(), p1.end())) << "variants differ";
  // A kick is lower than a punch: fewer zero crossings over its first 80 ms.
  auto crossings = [](std::span<const float> s) {
    int n = 0;
    for (std::size_t i = 1; i < 3840; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f) ? 1 : 0;
    return n;
  };
  EXPECT_LT(crossings(find("kick1").Samples()), crossings(p0));
  EXPECT_GT(find("kick2").Duration(), find("punch").Duration());

  // What a small speaker plays: the RMS above 300 Hz (a two-pole high-pass) of a hit's first
  // 100 ms. Every hit carries there, within 6 dB of its peak, and each kick is at least 2 dB
  // above every punch.
  const auto above300 = [](std::span<const float> s) {
    // The decay per sample of a first-order filter with its corner at 300 Hz, about 0.9615 at 48
    // kHz.
    const float a = std::exp(-2.0f * std::numbers::pi_v<float> * 300.0f / 48000.0f);
    float x1 = 0.0f, y1 = 0.0f, y2 = 0.0f, z1 = 0.0f, peak = 0.0f;
    double sum = 0.0;
    for (std::size_t i = 0; i < 4800; ++i) {
      const float y = a * (y1 + s[i] - x1);  // two first-order high-passes in a row
      const float z = a * (z1 + y - y2);
      // The history moves on only after both stages are computed. y1 and y2 both hold the previous
      // y: one feeds back into the first stage, the other is the second stage's previous input.
      x1 = s[i];
      y2 = y;
      y1 = y;
      z1 = z;
      sum += static_cast<double>(z) * z;
      peak = std::max(peak, std::fabs(s[i]));
    }
    // Both values are in decibels. The peak is taken from the unfiltered samples, so their
    // difference tells how much of the hit lies above 300 Hz.
    return std::pair{20.0 * std::log10(std::sqrt(sum / 4800.0)), 20.0 * std::log10(peak)};
  };
  double loudestPunch = -200.0;
  for (const char* name : {"punch", "punch1", "punch2", "punch3", "punch4", "punch5"}) {
    const auto [rms, peak] = above300(find(name).Samples());
    // 8 dB below the peak is a factor of about 0.4, so a hit peaking at 1.0 needs a filtered RMS
    // above 0.4.
    EXPECT_GT(rms, peak - 8.0) << name;
    loudestPunch = std::max(loudestPunch, rms);
  }
  for (const char* name : {"kick1", "kick2"}) {
    const auto [rms, peak] = above300(find(name).Samples());
    EXPECT_GT(rms, peak - 8.0) << name;
    // Compared with the loudest punch, found by the loop above, so it holds against the others
    // too. 2 dB are about 1.26 times the level.
    EXPECT_GE(rms, loudestPunch + 2.0) << name;
  }
}

TEST(AudioSynth, FacadeKeepsSynthesisedClipsByName) {
  // The rate given to the reset is the one the clips are then synthesised at.
  Audio::Reset(44100);
  Resources::SetContentFolder({});
  ASSERT_TRUE(Audio::LoadSynthesisedClips());
  const AudioClip* coin = Audio::FindClip("coin");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(coin->SampleRate(), 44100);
  EXPECT_EQ(Audio::FindClip("nothing"), nullptr);
  // Matches the 17 names expected of the direct load, so the facade neither drops nor doubles one.
  EXPECT_EQ(Audio::ClipCount(), 17);
  Audio::Reset();
  EXPECT_EQ(Audio::ClipCount(), 0);
}

// The text has to be well-formed JSON, since the fault under test lies in its content. The message
// is searched for as a part of the error, so a row may leave out the file name.
struct BadSounds {
  const char* json;
  const char* message;
};

class AudioSynthBadContentTest : public ::testing::TestWithParam<BadSounds> {};

TEST_P(AudioSynthBadContentTest, ErrorNamesFileFieldAndExpectation) {
  std::string error;
  auto clips = SoundSynth::FromContent(ContentReader("Sounds.json", nlohmann::json::parse(GetParam().json)),
                                       48000, &error);
  EXPECT_FALSE(clips);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The rows feed both TEST_P bodies of this suite, including the one defined further down, because
// GoogleTest pairs them up when the tests are registered at start-up.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioSynthBadContentTest,
    ::testing::Values(
        BadSounds{R"({})", R"(Sounds.json: field "sounds": missing, expected an array)"},
        BadSounds{R"({"sounds": [{"name": "a", "kind": "buzz", "duration": 0.1}]})",
                  R"(Sounds.json: field "sounds[0].kind": expected "thump" or "tones", found "buzz")"},
        BadSounds{R"({"sounds": [{"name": "a", "kind": "thump", "freqStart": 100, "freqEnd": 50}]})",
                  R"(field "sounds[0].duration": missing, expected a number)"},
        BadSounds{
            R"({"sounds": [{"name": "a", "kind": "thump", "duration": 9, "freqStart": 100, "freqEnd": 50}]})",
            R"(field "sounds[0].duration": expected a number above 0 and at most 5)"},
        BadSounds{
            R"({"sounds": [{"name": "a", "kind": "thump", "duration": 0.1, "freqStart": 30000, "freqEnd": 50}]})",
            R"(field "sounds[0].freqStart": expected a number above 0 and at most 21600)"},
        BadSounds{R"({"sounds": [{"name": "a", "kind": "tones", "duration": 0.1, "notes": []}]})",
                  R"(field "sounds[0].notes": expected at least one note)"},
        BadSounds{
            R"({"sounds": [{"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"decay": 0.1}]}]})",
            R"(field "sounds[0].notes[0].freq": missing, expected a number)"},
        BadSounds{
            R"({"sounds": [{"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}], "harmonics": [{"ratio": -1}]}]})",
            R"(field "sounds[0].harmonics[0].ratio": expected a number above 0)"},
        BadSounds{R"({"sounds": [{"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}]},
                                 {"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}]}]})",
                  R"(field "sounds[1].name": expected a name not used before, found "a")"},
        BadSounds{R"({"sounds": [{"name": "", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}]}]})",
                  R"(field "sounds[0].name": expected a non-empty name)"},
        // A silent entry before a faulty one is the error that is reported, also when the
        // faulty one only repeats a name and is itself silent.
        BadSounds{
            R"({"sounds": [{"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440, "level": 0}]},
                                 {"name": "b", "kind": "buzz", "duration": 0.1}]})",
            R"(field "sounds[0].name": the sound "a" came out silent)"},
        BadSounds{R"({"sounds": [{"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}]},
                                 {"name": "a", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440, "level": 0}]}]})",
                  R"(field "sounds[1].name": the sound "a" came out silent)"}));

// Writes a sounds file into a folder of its own and makes it the content folder.
class ScopedSounds {
 public:
  explicit ScopedSounds(const std::string& json) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the folder is put to use.
    std::ofstream(folder_ / "Sounds.json") << json;
    Resources::SetContentFolder(folder_.Path());
  }
  // Runs before folder_ is destroyed, so the content folder is switched back while the temporary
  // one still exists.
  ~ScopedSounds() { Resources::SetContentFolder({}); }

 private:
  test::TempFolder folder_;
};

TEST_P(AudioSynthBadContentTest, TheFacadeReportsTheSameErrorAndKeepsWhatItHad) {
  Audio::Reset();
  // Stands for what was loaded earlier; a failed load must neither remove it nor add any clip of
  // the faulty file.
  Audio::AddClip(Sine(440.0f, 0.1f, 48000, 0.5f, "kept"));
  std::string direct;
  // Read under the same file name as the facade uses, so that the two errors can be compared as
  // whole strings.
  ASSERT_FALSE(SoundSynth::FromContent(ContentReader("Sounds.json", nlohmann::json::parse(GetParam().json)),
                                       48000, &direct));
  {
    ScopedSounds sounds(GetParam().json);
    LogCapture capture;
    std::string error;
    EXPECT_FALSE(Audio::LoadSynthesisedClips(&error));
    EXPECT_EQ(error, direct);
    // The facade logs the failure once as well as handing it to the caller.
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
  }
  EXPECT_EQ(Audio::ClipCount(), 1);
  EXPECT_NE(Audio::FindClip("kept"), nullptr);
  Audio::Reset();
}

}  // namespace

namespace {

TEST(AudioBackgroundSynthesisTest, LookupsWaitForTheWorkerAndSeeEveryClip) {
  fl::Audio::Reset();
  fl::Audio::StartSynthesisingClips();
  // No waiting here: the lookups themselves wait for the worker.
  ASSERT_NE(fl::Audio::FindClip("punch1"), nullptr);
  const int count = fl::Audio::ClipCount();
  fl::Audio::Reset();
  // Loaded directly after a reset, so the count owes nothing to the clips made by the workers.
  ASSERT_TRUE(fl::Audio::LoadSynthesisedClips());
  EXPECT_EQ(fl::Audio::ClipCount(), count) << "the worker makes the same clips as the direct load";
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, EveryClipIsTheOneTheDirectLoadMakes) {
  Resources::SetContentFolder({});
  std::string error;
  const auto direct = SoundSynth::Load(48000, &error);
  ASSERT_TRUE(direct) << error;
  fl::Audio::Reset();
  fl::Audio::StartSynthesisingClips();
  // Asked straight after the start, when clips may be unfinished: the count covers what is
  // promised, not just what is ready.
  EXPECT_EQ(fl::Audio::ClipCount(), static_cast<int>(direct->size())) << "clips still being made count";
  // From the last one back, so that some are made by the lookup and some by the workers.
  for (auto it = direct->rbegin(); it != direct->rend(); ++it) {
    SCOPED_TRACE(it->Name());
    const AudioClip* clip = fl::Audio::FindClip(it->Name());
    ASSERT_NE(clip, nullptr);
    const auto a = clip->Samples();
    const auto b = it->Samples();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    // Compares addresses, so a lookup must not make or move the clip again.
    EXPECT_EQ(fl::Audio::FindClip(it->Name()), clip) << "the same clip on every lookup";
  }
  EXPECT_EQ(fl::Audio::ClipCount(), static_cast<int>(direct->size()));
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, AClipAddedByHandReplacesTheOneBeingMade) {
  Resources::SetContentFolder({});
  fl::Audio::Reset();
  fl::Audio::StartSynthesisingClips();
  const AudioClip mine = Sine(440.0f, 0.05f, 48000, 0.5f, "win");
  fl::Audio::AddClip(mine);
  // Lets the workers finish first, so that a late result for "win" has had its chance to overwrite
  // the added clip.
  fl::Audio::WaitForClips();
  const AudioClip* win = fl::Audio::FindClip("win");
  ASSERT_NE(win, nullptr);
  // Compares the shared samples themselves, not their values: the clip found has to be the one
  // added. The count of 17 shows that it took the old one's place.
  EXPECT_EQ(win->SharedSamples(), mine.SharedSamples());
  EXPECT_EQ(fl::Audio::ClipCount(), 17);
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, ASilentClipIsLoggedWhenAskedForAndTheOthersStay) {
  ScopedSounds sounds(R"({"sounds": [
      {"name": "loud", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}]},
      {"name": "quiet", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440, "level": 0}]}]})");
  fl::Audio::Reset();
  fl::LogCapture capture;
  fl::Audio::StartSynthesisingClips();
  EXPECT_NE(fl::Audio::FindClip("loud"), nullptr);
  EXPECT_EQ(fl::Audio::FindClip("quiet"), nullptr);
  // The silent clip is found out and logged by the time its lookup returns. The second lookup
  // fails quietly, and the count no longer includes it.
  ASSERT_EQ(capture.Count(fl::LogLevel::Error), 1);
  EXPECT_EQ(fl::Audio::FindClip("quiet"), nullptr);
  EXPECT_EQ(capture.Count(fl::LogLevel::Error), 1) << "reported once";
  EXPECT_EQ(fl::Audio::ClipCount(), 1);
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, AMalformedFileKeepsNoneOfItsClips) {
  ScopedSounds sounds(R"({"sounds": [
      {"name": "loud", "kind": "tones", "duration": 0.1, "notes": [{"freq": 440}]},
      {"name": "odd", "kind": "buzz", "duration": 0.1}]})");
  fl::Audio::Reset();
  fl::LogCapture capture;
  fl::Audio::StartSynthesisingClips();
  // Unlike a silent sound, an entry that can't be read spoils the whole file: even the valid one
  // before it is dropped.
  EXPECT_EQ(fl::Audio::FindClip("loud"), nullptr);
  EXPECT_EQ(fl::Audio::ClipCount(), 0);
  EXPECT_EQ(capture.Count(fl::LogLevel::Error), 1);
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, AResetWhileClipsAreBeingMadeAbandonsThem) {
  Resources::SetContentFolder({});
  for (int round = 0; round < 3; ++round) {
    fl::Audio::Reset();
    fl::Audio::StartSynthesisingClips();
    // In one round a clip is looked up before the reset; in the others the reset follows the start
    // directly, with the work possibly still under way.
    if (round == 1) fl::Audio::FindClip("punch");
    fl::Audio::Reset();
    // Results of the abandoned work must not turn up after the reset.
    EXPECT_EQ(fl::Audio::ClipCount(), 0);
    EXPECT_EQ(fl::Audio::FindClip("win"), nullptr);
  }
  fl::Audio::StartSynthesisingClips();
  EXPECT_NE(fl::Audio::FindClip("win"), nullptr) << "a new start after a reset makes them again";
  fl::Audio::Reset();
}

// A clip taken without waiting is the clip the direct load makes, made where it is first
// used; a name no clip has gives nothing.
TEST(AudioBackgroundSynthesisTest, AClipTakenWithoutWaitingIsMadeWhenUsed) {
  Resources::SetContentFolder({});
  std::string error;
  const auto direct = SoundSynth::Load(48000, &error);
  ASSERT_TRUE(direct) << error;
  fl::Audio::Reset();
  fl::Audio::StartSynthesisingClips();
  // An unknown name gives an empty optional at once, so a clip that is merely unfinished can be
  // told from one that doesn't exist.
  EXPECT_FALSE(fl::Audio::ClipWhenUsed("nothing"));
  // From the last one back: those are the least likely to be made yet.
  std::vector<AudioClip> taken;
  for (auto it = direct->rbegin(); it != direct->rend(); ++it) {
    const std::optional<AudioClip> clip = fl::Audio::ClipWhenUsed(it->Name());
    ASSERT_TRUE(clip) << it->Name();
    EXPECT_EQ(clip->Name(), it->Name());
    EXPECT_EQ(clip->SampleRate(), it->SampleRate());
    taken.push_back(*clip);  // a copy, used before the clip it was copied from
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    // The clips were taken from the back, so the order is turned round: with 17 of them, taken[0]
    // belongs to entry 16.
    const AudioClip& want = (*direct)[direct->size() - 1 - i];
    SCOPED_TRACE(want.Name());
    const auto a = taken[i].Samples();
    const auto b = want.Samples();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    EXPECT_TRUE(taken[i].IsMade());
    EXPECT_EQ(taken[i].SharedSamples(), fl::Audio::FindClip(want.Name())->SharedSamples())
        << "the samples of the clip the lookup keeps, not a second copy";
  }
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, AClipTakenWithoutWaitingThatComesOutSilentIsEmptyAndLoggedOnce) {
  ScopedSounds sounds(R"({"sounds": [
      {"name": "long", "kind": "tones", "duration": 3, "notes": [{"freq": 440}]},
      {"name": "quiet", "kind": "tones", "duration": 3, "notes": [{"freq": 440, "level": 0}]}]})");
  fl::Audio::Reset();
  fl::LogCapture capture;
  fl::Audio::StartSynthesisingClips();
  const std::optional<AudioClip> quiet = fl::Audio::ClipWhenUsed("quiet");
  // The workers race with this call, so both outcomes are accepted.
  ASSERT_TRUE(quiet || capture.Count(fl::LogLevel::Error) == 1)
      << "either taken to be made later, or already found silent and reported";
  if (quiet) {
    const AudioClip copy = *quiet;
    // Using the copy makes the clip and finds it silent. The original shares that result, so it is
    // empty too and causes no second error.
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.FrameCount(), 0);
    EXPECT_TRUE(quiet->Empty());
    EXPECT_EQ(capture.Count(fl::LogLevel::Error), 1) << "reported once, when first used";
  }
  EXPECT_FALSE(fl::Audio::ClipWhenUsed("quiet")) << "once known to be silent, there is no such clip";
  EXPECT_EQ(capture.Count(fl::LogLevel::Error), 1);
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, AClipTakenWithoutWaitingBeforeAResetStaysEmpty) {
  ScopedSounds sounds(R"({"sounds": [
      {"name": "a", "kind": "tones", "duration": 3, "notes": [{"freq": 440}]},
      {"name": "b", "kind": "tones", "duration": 3, "notes": [{"freq": 330}]},
      {"name": "c", "kind": "tones", "duration": 3, "notes": [{"freq": 220}]},
      {"name": "d", "kind": "tones", "duration": 3, "notes": [{"freq": 110}]},
      {"name": "e", "kind": "tones", "duration": 3, "notes": [{"freq": 550}]},
      {"name": "f", "kind": "tones", "duration": 3, "notes": [{"freq": 660}]}]})");
  fl::Audio::Reset();
  fl::Audio::StartSynthesisingClips();
  // The last of six long clips, to make it likely that it is still to be made when the reset
  // comes.
  const std::optional<AudioClip> last = fl::Audio::ClipWhenUsed("f");
  ASSERT_TRUE(last);
  // Has to be read before the reset, as it decides which result is right afterwards.
  const bool madeBefore = last->IsMade();
  fl::Audio::Reset();
  // Started again before the check, so that the old clip is shown not to pick up samples from the
  // new run, although it has the same name.
  fl::Audio::StartSynthesisingClips();
  // A clip made before the reset keeps its samples; one still to be made belongs to the
  // clips the reset abandoned.
  EXPECT_EQ(last->Empty(), !madeBefore);
  EXPECT_NE(fl::Audio::FindClip("f"), nullptr) << "the new start makes it again";
  fl::Audio::Reset();
}

TEST(AudioBackgroundSynthesisTest, AFailedSynthesisIsLoggedWhenTakenIn) {
  fl::Audio::Reset();
  fl::LogCapture capture;
  // There is no sounds file of that name. The call itself gives no result to check; the failure
  // shows as a missing clip and one logged error at the first lookup.
  fl::Audio::StartSynthesisingClips("NoSuchSounds");
  EXPECT_EQ(fl::Audio::FindClip("punch1"), nullptr);
  EXPECT_EQ(capture.Count(fl::LogLevel::Error), 1);
  fl::Audio::Reset();
}

}  // namespace
