// The music: songs read from content, played and cross-faded by the mixer, ducked under the
// voices that ask for it, silent at a music volume of 0; and the recording of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioRecording.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/content/ContentReader.h"
#include "tests/platform/TempFolder.h"

namespace fl {
namespace {

constexpr int kRate = 48000;

std::vector<MusicSong> ContentSongs() {
  std::string error;
  auto songs = MusicPlayer::Load(&error);
  EXPECT_TRUE(songs.has_value()) << error;
  return songs ? *songs : std::vector<MusicSong>{};
}

// RMS in dBFS of `seconds` of the mixer's left channel.
double MixRms(AudioMixer& mixer, double seconds) {
  const int frames = static_cast<int>(seconds * kRate);
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  mixer.Mix(out.data(), frames);
  double sum = 0.0;
  for (int f = 0; f < frames; ++f)
    sum += static_cast<double>(out[2 * static_cast<std::size_t>(f)]) * out[2 * static_cast<std::size_t>(f)];
  return 10.0 * std::log10(std::max(1e-20, sum / frames));
}

TEST(Music, TheContentSongsAreReadWithTheirTempoKeyAndPatterns) {
  const std::vector<MusicSong> songs = ContentSongs();
  ASSERT_GE(songs.size(), 3u);
  std::vector<std::string> names;
  for (const MusicSong& s : songs) {
    names.emplace_back(s.Name());
    EXPECT_GT(s.tempo, 40.0f);
    EXPECT_GT(s.drumLength + s.bass.length + s.lead.length, 0) << s.Name();
  }
  for (const char* n : {"menu", "fight", "boss"})
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

struct BadSong {
  const char* name;
  const char* song;  // one entry of "songs"
  const char* mentions;
};

class MusicBadSong : public ::testing::TestWithParam<BadSong> {};

TEST_P(MusicBadSong, IsRefusedWithTheFieldNamed) {
  const std::string text = std::string(R"({"songs": [)") + GetParam().song + "]}";
  std::string error;
  const auto songs =
      MusicPlayer::FromContent(ContentReader("Music.json", nlohmann::json::parse(text)), &error);
  EXPECT_FALSE(songs.has_value());
  EXPECT_NE(error.find("Music.json"), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MusicBadSong,
    ::testing::Values(
        BadSong{"UnknownKey", R"({"name": "a", "tempo": 100, "key": "H minor", "lead": {"pattern": "0"}})",
                "key"},
        BadSong{"UnknownScale", R"({"name": "a", "tempo": 100, "key": "A blues", "lead": {"pattern": "0"}})",
                "key"},
        BadSong{"TempoTooFast", R"({"name": "a", "tempo": 900, "key": "A minor", "lead": {"pattern": "0"}})",
                "tempo"},
        BadSong{"BadNote", R"({"name": "a", "tempo": 100, "key": "A minor", "bass": {"pattern": "0x"}})",
                "bass.pattern"},
        BadSong{"BadDrum", R"({"name": "a", "tempo": 100, "key": "A minor", "drums": {"kick": "x-"}})",
                "drums.kick"},
        BadSong{
            "TooLong",
            R"({"name": "a", "tempo": 100, "key": "A minor", "lead": {"pattern": "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"}})",
            "lead.pattern"},
        BadSong{"NoPattern", R"({"name": "a", "tempo": 100, "key": "A minor"})", "no pattern"},
        BadSong{"NoName", R"({"tempo": 100, "key": "A minor", "lead": {"pattern": "0"}})", "name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Music, PlaysTheSongAskedForAndIsSilentAtAMusicVolumeOf0) {
  AudioMixer mixer(kRate);
  mixer.SetSongs(ContentSongs());
  EXPECT_LT(MixRms(mixer, 0.2), -190.0) << "silent before a song is asked for";
  EXPECT_TRUE(mixer.PlayMusic("fight", 0.0f));
  EXPECT_EQ(mixer.CurrentMusic(), "fight");
  EXPECT_GT(MixRms(mixer, 2.0), -30.0);
  mixer.SetGroupVolume(AudioMixer::Group::music, 0.0f);
  MixRms(mixer, 0.05);  // the glide to silence
  EXPECT_LT(MixRms(mixer, 1.0), -190.0) << "nothing at all at volume 0";
  mixer.SetGroupVolume(AudioMixer::Group::music, 1.0f);
  EXPECT_GT(MixRms(mixer, 2.0), -30.0);
  EXPECT_FALSE(mixer.PlayMusic("nothing", 0.5f));
  EXPECT_EQ(mixer.CurrentMusic(), "");
}

// A change of song fades the old one out while the new one fades in: the music never drops
// out, and once the fade is over only the new song plays.
TEST(Music, ACrossFadeKeepsTheMusicGoingAndEndsOnTheNewSong) {
  AudioMixer mixer(kRate);
  const std::vector<MusicSong> songs = ContentSongs();
  mixer.SetSongs(songs);
  mixer.PlayMusic("menu", 0.0f);
  MixRms(mixer, 1.0);
  ASSERT_TRUE(mixer.PlayMusic("fight", 1.0f));
  EXPECT_EQ(mixer.CurrentMusic(), "fight");
  mixer.PlayMusic("fight", 1.0f);  // asking again changes nothing
  double quietest = 0.0;
  for (int i = 0; i < 10; ++i) quietest = std::min(quietest, MixRms(mixer, 0.1));
  EXPECT_GT(quietest, -40.0) << "no hole in the fade";

  // After the fade the mix is the fight song alone, as loud as in a player that only ever
  // played it from the same moment.
  AudioMixer alone(kRate);
  alone.SetSongs(songs);
  alone.PlayMusic("fight", 0.0f);
  MixRms(alone, 1.0);
  EXPECT_NEAR(MixRms(mixer, 3.75), MixRms(alone, 3.75), 0.5);
}

// The music ducks while a voice that asks for it sounds, and comes back after it.
TEST(Music, DucksUnderAStingerAndComesBackAfterIt) {
  AudioMixer mixer(kRate);
  mixer.SetSongs(ContentSongs());
  AudioMixer::Duck duck;
  duck.level = 0.25f;
  duck.attack = 0.02f;
  duck.release = 0.2f;
  mixer.SetDuck(duck);
  mixer.PlayMusic("fight", 0.0f);
  // The stinger itself is not heard (its group is at 0), so the mix is the music alone.
  mixer.SetGroupVolume(AudioMixer::Group::effects, 0.0f);
  const double before = MixRms(mixer, 3.75);  // two bars of the fight song
  AudioMixer::VoiceSettings s;
  s.ducksMusic = true;
  mixer.Play(AudioClip("stinger", kRate, std::vector<float>(4 * kRate, 0.5f)), s);
  EXPECT_TRUE(mixer.Ducking());
  MixRms(mixer, 0.125);
  const double ducked = MixRms(mixer, 3.75);
  EXPECT_NEAR(ducked - before, 20.0 * std::log10(0.25), 1.5) << "down by the duck's level";
  MixRms(mixer, 0.25);  // the stinger ends
  EXPECT_FALSE(mixer.Ducking());
  MixRms(mixer, 1.5);  // the release
  EXPECT_NEAR(MixRms(mixer, 3.75), before, 1.5) << "back to where it was";
}

// The recording writes every frame the mixer made as 16-bit stereo and a line per sound.
TEST(AudioRecordingTest, WritesTheMixAndOneLinePerSoundStarted) {
  test::TempFolder folder;
  Audio::Reset();
  const std::filesystem::path wav = folder / "run.wav";
  std::string error;
  ASSERT_TRUE(AudioRecording::Start(wav, &error)) << error;
  AudioMixer::VoiceSettings s;
  s.volume = 0.5f;
  s.pitch = 1.5f;
  s.kind = "coin";
  AudioRecording::Pump(0.25);
  Audio::Play(AudioClip("tone", kRate, std::vector<float>(kRate / 10, 0.4f)), s, true);
  AudioRecording::Pump(0.25);
  AudioRecording::Stop();
  Audio::Reset();

  std::ifstream in(wav, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 44u + 4u * (kRate / 2));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  const auto le32 = [&](std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<unsigned>(bytes[at + 3]) << 24);
  };
  EXPECT_EQ(le32(40), 4u * (kRate / 2)) << "the data size is completed";
  EXPECT_EQ(le32(24), static_cast<unsigned>(kRate));
  // The tone starts a quarter of a second in: silence before it, 0.5 x 0.4 after.
  const auto sample = [&](std::size_t frame) {
    return static_cast<std::int16_t>(bytes[44 + 4 * frame] | (bytes[45 + 4 * frame] << 8));
  };
  EXPECT_EQ(sample(kRate / 8), 0);
  EXPECT_NEAR(sample(kRate / 4 + 200), 0.2 * 32767, 40);

  std::ifstream lines(folder / "run.wav.jsonl");
  std::string line;
  std::vector<nlohmann::json> sounds;
  while (std::getline(lines, line)) sounds.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(sounds.size(), 2u) << "the sound and the summary";
  EXPECT_EQ(sounds[0]["kind"], "coin");
  EXPECT_EQ(sounds[0]["clip"], "tone");
  EXPECT_DOUBLE_EQ(sounds[0]["time"].get<double>(), 0.25);
  EXPECT_DOUBLE_EQ(sounds[0]["volume"].get<double>(), 0.5);
  EXPECT_DOUBLE_EQ(sounds[0]["pitch"].get<double>(), 1.5);
  EXPECT_NEAR(sounds[0]["duration"].get<double>(), 0.1 / 1.5, 1e-4);
  EXPECT_EQ(sounds[1]["kind"], "summary");
  EXPECT_EQ(sounds[1]["blocks"], 10);
}

// An output that stands for a device: it "plays" by pulling the mix when the test says so.
class PullingOutput : public AudioOutput {
 public:
  bool Open(AudioMixer& mixer) override {
    mixer_ = &mixer;
    return true;
  }
  void Close() override { mixer_ = nullptr; }
  bool PlaysSound() const override { return mixer_ != nullptr; }
  void Pull(int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    mixer_->Mix(out.data(), frames);
  }

 private:
  AudioMixer* mixer_ = nullptr;
};

// With a device the recording keeps what the device pulled, frame for frame, whatever the
// game's frame time was.
TEST(AudioRecordingTest, WithADeviceItKeepsWhatTheDevicePlayed) {
  test::TempFolder folder;
  Audio::Reset();
  auto device = std::make_unique<PullingOutput>();
  PullingOutput& output = *device;
  ASSERT_TRUE(Audio::SetOutput(std::move(device)));
  const std::filesystem::path wav = folder / "device.wav";
  ASSERT_TRUE(AudioRecording::Start(wav, nullptr));
  AudioRecording::Pump(1.0);  // starts keeping the output; the device has pulled nothing yet
  Audio::Play(AudioClip("tone", kRate, std::vector<float>(kRate, 0.25f)), {}, true);
  output.Pull(512);
  output.Pull(512);
  AudioRecording::Pump(1.0);
  output.Pull(256);
  AudioRecording::Stop();
  EXPECT_EQ(AudioRecording::FramesWritten(), 1280);
  Audio::Reset();
  EXPECT_EQ(std::filesystem::file_size(wav), 44u + 4u * 1280u);
}

TEST(AudioRecordingTest, AFileThatCannotBeWrittenIsRefused) {
  test::TempFolder folder;
  std::string error;
  EXPECT_FALSE(AudioRecording::Start(folder / "missing" / "run.wav", &error));
  EXPECT_NE(error.find("run.wav"), std::string::npos);
  EXPECT_FALSE(AudioRecording::Active());
}

}  // namespace
}  // namespace fl
