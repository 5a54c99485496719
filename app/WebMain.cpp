// The fistline program in the browser: the page's frame callback drives the engine, capped
// at the frame rate the game asks for. Under node the same build runs headless, as
// `fistline --headless` does, for comparing runs with the desktop build.
#include <emscripten/emscripten.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "app/CommandLine.h"
#include "devtools/Autoplay.h"
#include "devtools/AutoplayBackend.h"
#include "devtools/FixedStepBackend.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/web/WebAudioOutput.h"
#include "platform/backend/web/WebBackend.h"
#include "platform/backend/web/WebHaptics.h"
#include "platform/backend/web/WebLibrary.h"
#include "platform/backend/web/WebStatus.h"
#include "platform/backend/web/WebStorage.h"
#include "platform/content/Random.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/Services.h"
#include "scenes/GameScenes.h"

using StandardAssets::SA;

namespace {

// The data folder, kept in the page's database (the page mounts it before the program starts).
constexpr const char* kPageDataFolder = "/data";

// Shared by the page and the node run. The autoplay's callback keeps the bare `input` pointer, so
// that backend must outlive the engine. `*autoplay` is written only with --autoplay; callers start
// it at null and test it later.
void StartGame(fl::Engine& engine, const fl::CommandLine& cl, fl::AutoplayBackend* input,
               Autoplay** autoplay) {
  if (cl.autoplay)
    *autoplay = &engine.PersistentScene()
                     .CreateObject("Autoplay")
                     .AddComponent<Autoplay>([input](fl::Vec2 p) { input->Tap(p); }, cl.tapRate);
  fl::RegisterGameScenes(engine);
  engine.LoadScene(0);
}

void SeedAndReadAhead(const fl::CommandLine& cl) {
  // emscripten_get_now gives milliseconds with a fraction, so the product is in microseconds:
  // 1234.5 ms becomes 1234500. Testing the optional rather than its value lets --seed 0 count as
  // given.
  const std::uint64_t seed = cl.seed ? *cl.seed : static_cast<std::uint64_t>(emscripten_get_now() * 1000.0);
  fl::Random::Seed(seed);
  fl::Log::Info(fmt::format("Random seed {}{}", seed, cl.seed ? "" : " (from the clock)"));
  fl::Services::ResetToDefaults();
  fl::Resources::ReadAheadAll();
}

// Under node: the headless run of the desktop program, frame for frame.
int RunHeadless(const fl::CommandLine& cl) {
  // The folder has to be chosen before it is created, and created before the log file is opened in
  // it.
  if (!cl.dataDir.empty()) fl::Storage::SetDataFolder(cl.dataDir);
  std::string error;
  if (!fl::Storage::EnsureDataFolder(&error)) {
    std::fprintf(stderr, "Cannot create the data folder: %s\n", error.c_str());
    return 1;
  }
  fl::Log::SetFile(fl::Storage::DataFolder() / "fistline.log");
  SeedAndReadAhead(cl);
  fl::HeadlessBackend headless;
  if (cl.windowGiven) headless.SetScreenSize(cl.windowWidth, cl.windowHeight);
  fl::Audio::StartSynthesisingClips();
  long long maxFrames = cl.frames;
  // Turns seconds into whole frames, rounding up. With 1/60 s frames, 2 s makes 120; the small
  // margin keeps a quotient that lands a hair above 120 from becoming 121, and max gives even the
  // shortest time one frame.
  if (cl.seconds > 0.0)
    maxFrames =
        std::max(1LL, static_cast<long long>(std::ceil(cl.seconds / headless.FrameTimeSetting() - 1e-9)));
  // With no limit given the run still ends, after 3600 frames, which is one minute of 1/60 s
  // frames.
  if (maxFrames <= 0) maxFrames = 60 * 60;
  fl::AutoplayBackend input(headless);
  long long ran = 0;
  {
    // The block destroys the engine before the sound and the services it used are reset.
    fl::Engine engine(input);
    Autoplay* autoplay = nullptr;
    StartGame(engine, cl, &input, &autoplay);
    while (ran < maxFrames && !engine.QuitRequested()) {
      engine.RunFrame();
      ++ran;
    }
    fl::Log::Info(fmt::format("Stopped after {} frames (frame limit)", ran));
    if (autoplay) autoplay->PrintSummary();
  }
  fl::Audio::Reset();
  fl::Services::ResetToDefaults();
  fl::Log::SetFile({});
  return 0;
}

// The page's run: everything lives until the page goes.
struct PageRun {
  fl::CommandLine cl;
  // Each of the next four refers to one created before it: the engine to the input, the input to
  // the fixed step or directly to the page's backend. They must be created in this order.
  std::unique_ptr<fl::WebBackend> backend;
  std::unique_ptr<fl::FixedStepBackend> fixedStep;
  std::unique_ptr<fl::AutoplayBackend> input;
  std::unique_ptr<fl::Engine> engine;
  Autoplay* autoplay = nullptr;
  // 0 means no frame limit, and Tick then compares real time with cl.seconds.
  long long maxFrames = 0;
  // Seconds on the page's clock. 0 marks that no frame has run, so the first callback is not
  // skipped.
  double lastTick = 0.0;
  // Starting at -1 makes the first tick that runs at least a second "late", so a status is posted
  // at once.
  double lastStatus = -1.0;
  long long framesAtStatus = 0;
  double frameSeconds = 0.0;  // spent in frames since the last status
  fl::WebStatus status;
  bool savedKnown = false;  // savedLevel holds the record read from the database at start
  // The level of each save since the last one the database holds, by request number.
  std::deque<std::pair<std::uint64_t, int>> savesInFlight;
};

// The main loop's callback and the flush hook are plain functions without a context argument, so
// they reach the run through this pointer.
PageRun* g_run = nullptr;

// Wraps the storage's own flush hook. The request number is compared before and after because a
// flush may succeed without asking for a new copy, and then there is nothing to wait for. Only
// save.data carries a level worth remembering.
bool FlushAndRemember(const std::filesystem::path& target, std::string* error) {
  fl::WebStorage& storage = fl::WebStorage::Instance();
  const std::uint64_t before = storage.Requested();
  if (!fl::WebStorage::FlushHook(target, error)) return false;
  if (g_run && storage.Requested() != before && target.filename() == "save.data" && SA::SaveData)
    g_run->savesInFlight.emplace_back(storage.Requested(), SA::SaveData->level);
  return true;
}

// Reports the level the database is known to hold, which can lag behind the one in memory while
// copies are under way. `elapsed` is the time since the last status.
void ShowStatus(PageRun& run, double elapsed) {
  if (!run.savedKnown && SA::SaveData) {
    run.status.savedLevel = SA::SaveData->level;
    run.savedKnown = true;
  }
  const std::uint64_t kept = fl::WebStorage::Instance().Kept();
  // Request numbers rise along the queue. With kept = 5 and entries (4, level 2), (5, level 3),
  // (6, level 4), the first two are dropped and savedLevel becomes 3.
  while (!run.savesInFlight.empty() && run.savesInFlight.front().first <= kept) {
    run.status.savedLevel = run.savesInFlight.front().second;
    run.savesInFlight.pop_front();
  }
  const long long frames = run.engine->GetClock().FrameCount();
  const long long framesRun = frames - run.framesAtStatus;
  // The two figures measure different things: 30 frames in 1 s that took 0.15 s of work give fps
  // 30 and frameMs 5.
  run.status.fps = elapsed > 0.0 ? static_cast<double>(framesRun) / elapsed : 0.0;
  run.status.frameMs = framesRun > 0 ? run.frameSeconds * 1000.0 / static_cast<double>(framesRun) : 0.0;
  run.framesAtStatus = frames;
  run.frameSeconds = 0.0;
  run.status.frames = frames;
  if (run.autoplay) {
    run.status.levelsEnded = static_cast<int>(run.autoplay->Results().size());
    run.status.levelsWon = 0;
    for (const Autoplay::LevelResult& r : run.autoplay->Results()) run.status.levelsWon += r.win ? 1 : 0;
  }
  run.status.money = SA::SaveData ? SA::SaveData->money : 0.0;
  run.status.focused = run.backend->Focused();
  run.status.playing = SA::IsGame();
  fl_web_set_status(run.status.ToJson().c_str());
}

void Tick() {
  PageRun& run = *g_run;
  const double now = emscripten_get_now() / 1000.0;
  // With a target of 60 a frame needs 12.5 ms since the last one: a 120 Hz display's callback
  // after 8.3 ms is skipped and the one after 16.7 ms runs. A target of 0 or less turns the cap
  // off.
  const int target = run.backend->Pacing().targetFrameRate;
  // A display faster than the target skips callbacks; a quarter period of slack keeps a
  // 60 Hz display at 60 through its jitter.
  if (target > 0 && run.lastTick > 0.0 && now - run.lastTick < 0.75 / target) return;
  run.lastTick = now;
  if (!run.status.done) {
    run.engine->RunFrame();
    run.frameSeconds += emscripten_get_now() / 1000.0 - now;
    // Navigation starts the page's clock; the game scene's first frame is the first playable one.
    if (run.status.interactiveMs == 0.0 && run.engine->CurrentScene().BuildIndex() == 1)
      run.status.interactiveMs = emscripten_get_now();
    // The count is 1 after a single RunFrame only, so the output is made once, when the first
    // frame is done.
    if (run.engine->GetClock().FrameCount() == 1)
      fl::Audio::SetOutput(std::make_unique<fl::WebAudioOutput>());
    const bool timeUp = run.maxFrames > 0
                            ? run.engine->GetClock().FrameCount() >= run.maxFrames
                            : run.cl.seconds > 0.0 && run.engine->GetClock().RealTime() >= run.cl.seconds;
    if (timeUp) {
      run.status.done = true;
      fl::Log::Info(
          fmt::format("Stopped after {} frames (frame limit)", run.engine->GetClock().FrameCount()));
      if (run.autoplay) run.autoplay->PrintSummary();
    }
  }
  // Once done, the status goes out on each callback that passes the cap, so a save that reaches
  // the database late still shows up.
  if (now - run.lastStatus >= 1.0 || run.status.done) {
    ShowStatus(run, now - run.lastStatus);
    run.lastStatus = now;
  }
}

int RunPage(const fl::CommandLine& cl) {
  // Left allocated on purpose: this function and main return while Tick goes on using the run,
  // which is also why the options are copied into it.
  auto* run = new PageRun();
  g_run = run;
  run->cl = cl;
  fl::Storage::SetDataFolder(kPageDataFolder);
  std::string error;
  // Logged but not fatal here, unlike under node: the page's game starts all the same.
  if (!fl::Storage::EnsureDataFolder(&error)) fl::Log::Error("Cannot create the data folder: " + error);
  fl::WebStorage::Instance().SetStartCopy([] { fl_web_sync_storage(); });
  // Installed before StartGame, so that saves made by the game pass through it from the first one
  // on.
  fl::Storage::SetFlushHook(&FlushAndRemember);
  SeedAndReadAhead(cl);
  run->backend = fl::WebBackend::Create("#canvas", &error);
  if (!run->backend) {
    fl::Log::Error("No WebGL 2: " + error);
    fl_web_set_status(fmt::format("{{\"error\":\"{}\"}}", error).c_str());
    return 2;
  }
  fl::Services::SetHaptics(std::make_unique<fl::WebHaptics>());
  fl::Audio::StartSynthesisingClips();
  fl::Backend* frameBackend = run->backend.get();
  if (cl.fixedStep) {
    run->fixedStep = std::make_unique<fl::FixedStepBackend>(*frameBackend);
    frameBackend = run->fixedStep.get();
    // Only a fixed step can turn seconds into a frame count ahead of time.
    if (cl.seconds > 0.0)
      run->maxFrames =
          std::max(1LL, static_cast<long long>(std::ceil(cl.seconds / run->fixedStep->Step() - 1e-9)));
  }
  run->input = std::make_unique<fl::AutoplayBackend>(*frameBackend);
  run->engine = std::make_unique<fl::Engine>(*run->input);
  StartGame(*run->engine, cl, run->input.get(), &run->autoplay);
  // An fps of 0 means the browser's animation frames drive Tick; the last 0 makes the call return
  // instead of acting as an endless loop.
  emscripten_set_main_loop(Tick, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::optional<fl::CommandLine> parsed = fl::CommandLine::Parse(argc, argv, &exitCode);
  if (!parsed) return exitCode;
  if (!fl_web_in_page()) return RunHeadless(*parsed);
  return RunPage(*parsed);
}
