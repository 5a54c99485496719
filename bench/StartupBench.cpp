// Start-up cost: from nothing to the first frame of scene 1, headless, beyond the time the
// start-up timer and the fades take by design.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "bench/BenchProgram.h"
#include "framework/FadeScript.h"
#include "framework/LoadFillBar.h"
#include "framework/LoadScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Storage.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"
#include "progression/GameManager.h"
#include "scenes/GameScenes.h"
#include "scenes/SharedState.h"
#include "telemetry/EventScript.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// More frames than start-up can take with any sane settings.
constexpr int kFrameLimit = 100000;

struct StartupRun {
  int frames = 0;  // frames run up to and including the first frame of scene 1; 0: never
  Clock::duration wall{};
};

// The program's headless start in-process: backend, engine, the game's scenes, scene 0, then
// frames until scene 1 is current. Headless frames advance 1/60 s of game time each and are
// not paced, so the wall time spent is what start-up costs beyond its designed duration.
StartupRun RunStartup() {
  StartupRun run;
  const auto t0 = Clock::now();
  {
    fl::HeadlessBackend backend;
    fl::Engine engine(backend);
    fl::RegisterGameScenes(engine);
    engine.LoadScene(0);
    for (int frame = 1; frame <= kFrameLimit; ++frame) {
      engine.RunFrame();
      if (engine.CurrentScene().BuildIndex() == 1) {
        run.frames = frame;
        break;
      }
    }
    run.wall = Clock::now() - t0;
  }
  return run;
}

// Frames until the first frame of scene 1, found once by running start-up.
int FramesToScene1() {
  static const int frames = [] {
    const fs::path folder = fl::bench::FreshBenchFolder("probe");
    fl::Storage::SetDataFolder(folder);
    fl::Log::SetStderr(false);
    fl::Services::ResetToDefaults();
    fl::ResetSharedGameState();
    const int n = RunStartup().frames;
    fl::ResetSharedGameState();
    fl::Services::ResetToDefaults();
    fl::Log::SetStderr(true);
    fl::Storage::SetDataFolder({});
    std::error_code ec;
    fs::remove_all(folder, ec);
    return n;
  }();
  return frames;
}

void SetStartupCounters(benchmark::State& state, int frames, double wallMs, std::int64_t runs) {
  const double designMs = frames * 1000.0 / 60.0;
  state.counters["frames_to_scene1"] = frames;
  state.counters["design_ms"] = designMs;
  state.counters["beyond_design_ms"] = wallMs / static_cast<double>(runs);
}

// (a) In-process: the wall time of the start-up path, scene 0 to the first frame of scene 1.
void BM_StartupInProcess(benchmark::State& state) {
  const fs::path folder = fl::bench::FreshBenchFolder("inproc");
  fl::Storage::SetDataFolder(folder);
  fl::Log::SetStderr(false);
  fl::Log::SetFile(folder / "fistline.log");
  double totalMs = 0.0;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fl::Log::SetFile({});
    fl::bench::FreshBenchFolder("inproc");
    fl::Log::SetFile(folder / "fistline.log");
    fl::Services::ResetToDefaults();
    fl::ResetSharedGameState();
    state.ResumeTiming();

    const StartupRun run = RunStartup();

    state.PauseTiming();
    if (run.frames == 0) {
      state.SkipWithError("scene 1 never became current");
      break;
    }
    frames = run.frames;
    totalMs += Ms(run.wall).count();
    state.SetIterationTime(std::chrono::duration<double>(run.wall).count());
    state.ResumeTiming();
  }
  SetStartupCounters(state, frames, totalMs, state.iterations());

  fl::ResetSharedGameState();
  fl::Services::ResetToDefaults();
  fl::Log::SetFile({});
  fl::Log::SetStderr(true);
  fl::Storage::SetDataFolder({});
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_StartupInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// The synthesis of every one of the game's sound clips on the clip workers, as a direct load
// makes them. The program makes them in the background and a lookup waits only for its own.
void BM_StartupClipSynthesis(benchmark::State& state) {
  fl::Log::SetStderr(false);
  for (auto _ : state) {
    fl::Audio::Reset();
    if (!fl::Audio::LoadSynthesisedClips()) {
      state.SkipWithError("the clips could not be synthesised");
      break;
    }
  }
  state.counters["clips"] = fl::Audio::ClipCount();
  fl::Audio::Reset();
  fl::Log::SetStderr(true);
}
BENCHMARK(BM_StartupClipSynthesis)->Unit(benchmark::kMillisecond);

// (b) The real program: `fistline --headless --frames N` with N one past the first frame of
// scene 1, from spawn to exit. Headless frames are not paced, so the designed start-up time
// costs no wall time and nothing is subtracted.
void BM_StartupProgram(benchmark::State& state) {
  const int toScene1 = FramesToScene1();
  if (toScene1 == 0) {
    state.SkipWithError("scene 1 never became current in-process");
    return;
  }
  if (!fs::exists(fl::bench::ProgramPath())) {
    state.SkipWithError("the fistline program is not built next to the benchmark");
    return;
  }
  const int frames = toScene1 + 1;
  const fs::path folder = fl::bench::FreshBenchFolder("program");
  const std::vector<std::string> args = {"--headless", "--frames",   std::to_string(frames), "--seed",
                                         "1",          "--data-dir", folder.string()};

  double totalMs = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    fl::bench::FreshBenchFolder("program");  // empty again, as on a first start
    state.ResumeTiming();

    // The log goes to the data folder; stdout and stderr are not what is measured.
    const auto t0 = Clock::now();
    const pid_t pid = fl::bench::SpawnProgram(args, false);
    int status = 0;
    const bool waited = pid > 0 && ::waitpid(pid, &status, 0) == pid;
    const auto wall = Clock::now() - t0;

    state.PauseTiming();
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not exit 0");
      break;
    }
    totalMs += Ms(wall).count();
    state.SetIterationTime(std::chrono::duration<double>(wall).count());
    state.ResumeTiming();
  }
  SetStartupCounters(state, toScene1, totalMs, state.iterations());
  state.counters["frames_run"] = frames;
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_StartupProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

}  // namespace
