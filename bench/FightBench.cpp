// Cost of one frame of the real game scene during a fight: headless at level 1 and at saved
// level 100,000, with five coins landing within 0.1 s, and drawn at 720x1280 on the offscreen
// driver.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGame.h"
#include "bench/BenchWindow.h"
#include "combat/EnemyController.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/backend/gl/Renderer3D.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiRect.h"
#include "progression/ArrivalEvent.h"
#include "progression/GlobalSettings.h"
#include "progression/ScreenPlacement.h"
#include "progression/UIManager.h"
#include "progression/UIMoveManager.h"
#include "world/CustomPopUp.h"

namespace {

using Clock = std::chrono::steady_clock;
using fl::bench::BenchGame;

constexpr int kFramesPerTap = 20;  // three strikes a second, as the autoplay taps
constexpr int kSavedLevel = 100000;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// One fight frame, timed; the fighter strikes every kFramesPerTap frames.
double TimedFightFrame(BenchGame& game, int frame) {
  if (frame % kFramesPerTap == 0) game.Tap(BenchGame::FieldPoint());
  const auto t0 = Clock::now();
  game.Engine().RunFrame();
  return Micros(Clock::now() - t0);
}

// `frames` fight frames of a fresh game started from `save` (a first start when unset);
// empty when the fight could not be started.
std::vector<double> FightFrameTimes(std::optional<StandardAssets::SaveData> save, int frames) {
  BenchGame::Options options;
  options.save = std::move(save);
  BenchGame game(options);
  std::vector<double> times;
  if (!game.StartEndlessFight()) return times;
  // The first strikes and the enemy's first punch settle before anything is timed.
  for (int i = 0; i < 120; ++i) TimedFightFrame(game, i);
  times.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) times.push_back(TimedFightFrame(game, i));
  return times;
}

void SetFrameCounters(benchmark::State& state, const std::vector<double>& times) {
  state.counters["median_us"] = Median(times);
  state.counters["p99_us"] = Percentile(times, 0.99);
  state.counters["max_us"] = Percentile(times, 1.0);
}

// `iterations` timed frames of the fight, after the first strikes have settled.
void RunFightFrames(benchmark::State& state) {
  BenchGame game({});
  if (!game.StartEndlessFight()) {
    state.SkipWithError("the fight did not start");
    return;
  }
  for (int i = 0; i < 120; ++i) TimedFightFrame(game, i);
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(state.max_iterations));
  int frame = 0;
  for (auto _ : state) {
    const double us = TimedFightFrame(game, frame++);
    times.push_back(us);
    state.SetIterationTime(us * 1e-6);
  }
  SetFrameCounters(state, times);
}

// Each iteration is one frame of the fight, the ragdolls simulated.
void BM_FightFrame(benchmark::State& state) { RunFightFrames(state); }
BENCHMARK(BM_FightFrame)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(12000);

// The same frame with the ragdolls copying the animation (as `--no-physics` runs): the game's
// own cost of a fight frame, without the physics step.
void BM_FightFrameRagdollsNotSimulated(benchmark::State& state) {
  const bool enabled = fl::PhysicsWorld::Enabled();
  fl::PhysicsWorld::SetEnabled(false);
  RunFightFrames(state);
  fl::PhysicsWorld::SetEnabled(enabled);
}
BENCHMARK(BM_FightFrameRagdollsNotSimulated)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(12000);

// The save record of a player at `level` on the level's first enemy: the enemies of every earlier
// level as the game counts them, plus one.
StandardAssets::SaveData RecordAtLevel(int level, int previousEnemies) {
  StandardAssets::SaveData record = fl::support::PlayedRecord(level, previousEnemies + 1);
  record.levelStarts = level;
  return record;
}

// The game's own count of the enemies before `level`, read from a game started there.
int PreviousEnemies(int level) {
  BenchGame game({.save = RecordAtLevel(level, 0)});
  if (!game.RunUntil([] { return GlobalSettings::scr != nullptr; }, 3000)) return -1;
  return GlobalSettings::scr->GetPreviousMaxEnemyNumber();
}

// Level 1 and saved level 100,000 in turns, so both see the same machine; the ratio of the
// medians is what a high level costs.
void BM_FightFrameAtLevel100000(benchmark::State& state) {
  const int previous = PreviousEnemies(kSavedLevel);
  if (previous < 0) {
    state.SkipWithError("the game scene did not load at the high level");
    return;
  }
  // The tutorials are done in both records, so the two fights differ only in the level.
  const StandardAssets::SaveData first = RecordAtLevel(0, 0);
  const StandardAssets::SaveData high = RecordAtLevel(kSavedLevel, previous);
  constexpr int kRounds = 3, kFrames = 4000;
  std::vector<double> low, hi;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const auto a = FightFrameTimes(first, kFrames);
      const auto b = FightFrameTimes(high, kFrames);
      if (a.empty() || b.empty()) {
        state.SkipWithError("a fight did not start");
        return;
      }
      low.insert(low.end(), a.begin(), a.end());
      hi.insert(hi.end(), b.begin(), b.end());
    }
    double total = 0.0;
    for (double us : hi) total += us;
    state.SetIterationTime(total * 1e-6 / static_cast<double>(hi.size()));
  }
  SetFrameCounters(state, hi);
  state.counters["level1_median_us"] = Median(low);
  state.counters["ratio_to_level1"] = Median(hi) / Median(low);
  state.counters["enemy_index"] = previous + 1;
}
BENCHMARK(BM_FightFrameAtLevel100000)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1);

// Five coins of one reward land within 0.1 s (launched 25 ms apart, each flight 0.5 s) during
// the fight; each landing pays its share, which saves the record. The figure is the longest
// frame from the launch until every coin has landed, over repeated bursts.
void BM_FightFrameFiveCoinsLanding(benchmark::State& state) {
  BenchGame game({});
  if (!game.StartEndlessFight() || !UIManager::scr || !UIManager::scr->moneyIcon || !UIMoveManager::scr) {
    state.SkipWithError("the fight or the coin layer did not start");
    return;
  }
  for (int i = 0; i < 120; ++i) TimedFightFrame(game, i);
  std::vector<double> burstMax;
  std::vector<double> all;
  int frame = 0, landed = 0;
  for (auto _ : state) {
    const fl::Vec3 end = ScreenPlacement::Center(*UIManager::scr->moneyIcon);
    fl::Vec3 start = end;
    if (const EnemyController* enemy = BenchGame::CurrentEnemy())
      if (const fl::Camera* camera = fl::Camera::Main())
        start = camera->WorldToScreen(enemy->GetTransform().Position());
    auto event = std::make_shared<ArrivalEvent>();
    event->AddListener([&landed] {
      ++landed;
      // What the HUD does with a coin's share: the counter pops and the money is paid.
      if (UIManager::scr && UIManager::scr->moneyIcon)
        if (auto* popUp = UIManager::scr->moneyIcon->Owner().GetComponent<CustomPopUp>()) popUp->StartPopUP();
      if (GlobalSettings::scr) GlobalSettings::scr->UpdateMoney(1.0f);
    });
    landed = 0;
    for (int i = 0; i < 5; ++i)
      UIMoveManager::scr->StartMove(start, end, 0.5f, 0.025f * static_cast<float>(i), event);
    double longest = 0.0;
    // 0.6 s covers the last landing at 0.6 s; two more frames for good measure.
    for (int i = 0; i < 38; ++i) {
      const double us = TimedFightFrame(game, frame++);
      longest = std::max(longest, us);
      all.push_back(us);
    }
    if (landed != 5) {
      state.SkipWithError("not every coin landed");
      return;
    }
    burstMax.push_back(longest);
    state.SetIterationTime(longest * 1e-6);
  }
  state.counters["longest_ms"] = Percentile(burstMax, 1.0) / 1000.0;
  state.counters["median_longest_ms"] = Median(burstMax) / 1000.0;
  state.counters["median_frame_us"] = Median(all);
}
BENCHMARK(BM_FightFrameFiveCoinsLanding)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(60);

// The whole frame of the fight (update, both draw passes, the swap) on the offscreen driver at
// 720x1280, as the window draws it there, finished by the rasteriser.
void BM_FightRenderedFrame(benchmark::State& state) {
  std::string error;
  const std::unique_ptr<fl::SdlBackend> backend = fl::bench::OffscreenWindow(&error);
  if (!backend || !backend->Scene3D()) {
    state.SkipWithError(("no offscreen GL context: " + error).c_str());
    return;
  }
  // FISTLINE_BENCH_FIGHT_SHOT=file.png keeps a picture of a measured frame.
  if (const char* shot = std::getenv("FISTLINE_BENCH_FIGHT_SHOT")) backend->SetScreenshot(shot, 400);
  {
    BenchGame game({.backend = backend.get()});
    if (!game.StartEndlessFight()) {
      state.SkipWithError("the fight did not start");
      return;
    }
    // Unpaced, so the figure is the frame's own cost and not the wait for the next 1/60 s
    // (start-up sets the game's 60 fps, so this comes after it).
    game.Engine().Pacing().targetFrameRate = 0;
    for (int i = 0; i < 120; ++i) TimedFightFrame(game, i);
    glFinish();
    std::vector<double> times;
    int frame = 0;
    for (auto _ : state) {
      if (frame % kFramesPerTap == 0) game.Tap(BenchGame::FieldPoint());
      ++frame;
      const auto t0 = Clock::now();
      game.Engine().RunFrame();
      glFinish();  // the frame is done only when the rasteriser has finished it
      const double us = Micros(Clock::now() - t0);
      times.push_back(us);
      state.SetIterationTime(us * 1e-6);
    }
    state.counters["median_ms"] = Median(times) / 1000.0;
    state.counters["p99_ms"] = Percentile(times, 0.99) / 1000.0;
    const fl::Renderer3D::FrameStats& stats = backend->Scene3D()->LastFrame();
    state.counters["shapes"] = stats.shapes;
    state.counters["draw_calls"] = stats.drawCalls;
    state.SetLabel(backend->ContextDescription());
  }
}
BENCHMARK(BM_FightRenderedFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(600);

}  // namespace
