// Cost of the engine's frame: component updates and delayed calls.
#include <benchmark/benchmark.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"

namespace {

struct Counter : fl::Component {
  int n = 0;
  void OnUpdate() override { ++n; }
};

// One frame with 1,000 components that each update; reported per component update.
void BM_FrameWith1000Updates(benchmark::State& state) {
  fl::HeadlessBackend backend;
  fl::Engine engine(backend);
  constexpr int kCount = 1000;
  for (int i = 0; i < kCount; ++i) engine.CurrentScene().CreateObject("c").AddComponent<Counter>();
  engine.RunFrame();
  for (auto _ : state) engine.RunFrame();
  state.counters["ns_per_component_update"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWith1000Updates)->Unit(benchmark::kMicrosecond);

// Posting 10,000 delayed calls and running them all in one frame.
void BM_Post10000DelayedCalls(benchmark::State& state) {
  fl::HeadlessBackend backend;
  fl::Engine engine(backend);
  auto& host = engine.CurrentScene().CreateObject("host").AddComponent<Counter>();
  engine.RunFrame();
  int ran = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) host.Invoke("tick", 0.0f, [&ran] { ++ran; });
    engine.RunFrame();
  }
  benchmark::DoNotOptimize(ran);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Post10000DelayedCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
