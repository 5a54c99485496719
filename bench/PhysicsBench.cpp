// Cost of the physics step alone during a fight of the real game scene: the two active
// ragdolls (the fighter's and the current enemy's), their muscles, contacts and substeps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchGame.h"
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using Clock = std::chrono::steady_clock;
using fl::bench::BenchGame;

std::vector<double>* g_times = nullptr;
int g_live = 0;

// The physics step with a stopwatch around it.
void TimedPhysicsStep(fl::Engine& engine) {
  const auto t0 = Clock::now();
  fl::PhysicsWorld::Step(engine);
  const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  if (g_times) g_times->push_back(us);
  if (const fl::PhysicsWorld* world = fl::PhysicsWorld::Find(engine)) g_live = world->SolverCount();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// Each iteration is one fight frame; only its physics step is timed.
void BM_PhysicsStepTwoRagdolls(benchmark::State& state) {
  BenchGame game({});
  if (!game.StartEndlessFight()) {
    state.SkipWithError("the fight did not start");
    return;
  }
  game.RunFrames(120);
  std::vector<double> times;
  g_times = &times;
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 20 == 0) game.Tap(BenchGame::FieldPoint());
    // A ragdoll switched on during the frame installs the plain step again; put the timed one
    // back before every frame.
    fl::Engine::InstallStep(fl::FrameStep::Physics, &TimedPhysicsStep);
    const size_t before = times.size();
    game.Engine().RunFrame();
    if (times.size() > before)
      state.SetIterationTime(times.back() * 1e-6);
    else
      state.SetIterationTime(0.0);
  }
  g_times = nullptr;
  fl::Engine::InstallStep(fl::FrameStep::Physics, &fl::PhysicsWorld::Step);
  state.counters["median_us"] = Median(times);
  state.counters["ragdolls"] = g_live;
}
BENCHMARK(BM_PhysicsStepTwoRagdolls)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(6000);

}  // namespace
