// Cost of the audio callback: one 1024-frame device buffer with 16 voices sounding and the
// music playing through a cross-fade, as a share of the buffer's own duration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/MusicPlayer.h"

namespace {

void BM_AudioCallback1024Frames16VoicesAndMusic(benchmark::State& state) {
  constexpr int kRate = 48000;
  constexpr int kFrames = 1024;
  fl::AudioMixer mixer(kRate);
  std::string error;
  const auto songs = fl::MusicPlayer::Load(&error);
  if (!songs) {
    state.SkipWithError(error.c_str());
    return;
  }
  mixer.SetSongs(*songs);
  mixer.SetHeadroom(0.708f);
  std::vector<float> samples(kRate);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.05f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * static_cast<float>(i) / kRate);
  const fl::AudioClip clip("tone", kRate, samples);
  for (int v = 0; v < 16; ++v) {
    fl::AudioMixer::VoiceSettings s;
    s.loop = true;
    s.pitch = 0.75f + 0.05f * static_cast<float>(v);
    s.ducksMusic = v == 0;
    mixer.Play(clip, s);
  }
  std::vector<float> out(2 * kFrames);
  long long calls = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    // Both decks sound: the songs cross-fade back and forth every few seconds.
    if (calls % 200 == 0) mixer.PlayMusic((calls / 200) % 2 == 0 ? "fight" : "boss", 2.0f);
    const auto start = std::chrono::steady_clock::now();
    mixer.Mix(out.data(), kFrames);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.data());
    ++calls;
  }
  const double perCall = seconds / static_cast<double>(calls);
  state.counters["us_per_buffer"] = perCall * 1e6;
  state.counters["buffer_percent"] = 100.0 * perCall / (static_cast<double>(kFrames) / kRate);
}
BENCHMARK(BM_AudioCallback1024Frames16VoicesAndMusic)->Unit(benchmark::kMicrosecond);

}  // namespace
