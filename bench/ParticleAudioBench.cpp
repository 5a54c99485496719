// Cost of the particle step with the six starter effects and of mixing a device buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/AudioMixer.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Random.h"
#include "platform/core/Engine.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/ParticleSystem.h"

namespace {

// Six effects bursting in turn, one every few frames, as in a busy fight; reported per
// live particle stepped.
void BM_ParticleStepSixEffects(benchmark::State& state) {
  fl::Random::Seed(7);
  fl::HeadlessBackend backend;
  fl::Engine engine(backend);
  const char* names[] = {"LightHitSpark", "HeavyHitSpark", "EnemyHitSpark",
                         "KickBurst",     "UpgradeBurst",  "CoinSparkle"};
  std::vector<fl::ParticleEffect*> effects;
  for (const char* name : names) {
    auto& fx = engine.CurrentScene().CreateObject(name).AddComponent<fl::ParticleEffect>();
    if (!fx.LoadSettings(name)) {
      state.SkipWithError("starter effect missing");
      return;
    }
    effects.push_back(&fx);
  }
  engine.RunFrame();  // sets the frame time the step uses
  long long frame = 0;
  long long stepped = 0;
  for (auto _ : state) {
    if (frame % 4 == 0) effects[static_cast<std::size_t>((frame / 4) % 6)]->Play();
    stepped += fl::ParticleSystem::LiveCount(engine);
    fl::ParticleSystem::Step(engine);
    ++frame;
  }
  state.counters["live_particles"] = static_cast<double>(stepped) / static_cast<double>(state.iterations());
  state.counters["ns_per_particle"] = benchmark::Counter(
      static_cast<double>(stepped), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleStepSixEffects)->Unit(benchmark::kMicrosecond);

// One 1024-frame device buffer with 16 looping voices at assorted pitches.
void BM_Mix1024Frames16Voices(benchmark::State& state) {
  fl::AudioMixer mixer(48000);
  std::vector<float> samples(48000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] =
        0.3f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * static_cast<float>(i) / 48000.0f);
  const fl::AudioClip clip("tone", 48000, samples);
  for (int v = 0; v < 16; ++v) {
    fl::AudioMixer::VoiceSettings s;
    s.loop = true;
    s.pitch = 0.75f + 0.05f * static_cast<float>(v);
    s.volume = 0.2f;
    mixer.Play(clip, s);
  }
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    mixer.Mix(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns_per_voice_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 16 * 1024,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix1024Frames16Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
