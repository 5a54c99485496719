// Cost of the animation step: eight segmented fighters playing their clips.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/anim/Skeleton.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"

namespace {

// The states array in StepCharacters is indexed by the same loop, so it needs at least this many
// entries.
constexpr int kCharacters = 8;

// Eight fighters (two bodies), each in a different state; optionally each with a ragdoll.
void StepCharacters(benchmark::State& state, bool withRagdolls) {
  fl::HeadlessBackend backend(1.0 / 60);
  fl::Engine engine(backend);
  auto fighter = fl::CharacterBody::Load("Fighter", nullptr);
  auto brute = fl::CharacterBody::Load("Brute", nullptr);
  if (!fighter || !brute) {
    // Returning after SkipWithError leaves the timed loop unentered, so the run reports this
    // message and no figure.
    state.SkipWithError("content/Bodies could not be read");
    return;
  }
  const char* states[] = {"Idle",       "Run",       "RightPunch1", "LeftPunch2",
                          "RightKick1", "LeftKick1", "Idle",        "Run"};
  for (int i = 0; i < kCharacters; ++i) {
    // Even numbers get the fighter's body and odd ones the brute's, four of each.
    fl::Skeleton& skeleton = fl::BuildCharacter(engine.CurrentScene(), nullptr, i % 2 ? *brute : *fighter);
    skeleton.GetTransform().SetPosition({static_cast<float>(i) * 1.5f, 0.0f, 0.0f});
    auto& animator = skeleton.Owner().AddComponent<fl::Animator>();
    if (!animator.LoadStates("Fighter")) {
      state.SkipWithError("content/Animators/Fighter could not be read");
      return;
    }
    animator.Play(states[i]);
    if (withRagdolls)
      engine.CurrentScene()
          .CreateObject("ragdoll " + std::to_string(i))
          .AddComponent<fl::RagdollCharacter>()
          .CreateMusclesFor(skeleton);
  }
  // One whole frame runs before the timing, so work done only in a first frame stays out of the
  // figure.
  engine.RunFrame();
  for (auto _ : state) fl::AnimationSystem::Step(engine);
  // kIsRate divides the count by the measured time and kInvert turns the result over, leaving
  // seconds per character and step. For example, 1000 iterations in 0.016 s give 8000 / 0.016 =
  // 500,000 per second, inverted to 0.000002 s, which is 2000 ns.
  state.counters["ns_per_character_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCharacters,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AnimationStep8Characters(benchmark::State& state) { StepCharacters(state, false); }
BENCHMARK(BM_AnimationStep8Characters)->Unit(benchmark::kMicrosecond);

void BM_AnimationStep8CharactersWithRagdolls(benchmark::State& state) { StepCharacters(state, true); }
BENCHMARK(BM_AnimationStep8CharactersWithRagdolls)->Unit(benchmark::kMicrosecond);

}  // namespace
