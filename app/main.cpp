// The fistline program: reads the command line, picks the backend and runs the game.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/FolderInUse.h"
#include "app/WindowedModuleLoader.h"
#include "combat/PoseTrace.h"
#include "devtools/Autoplay.h"
#include "devtools/AutoplayBackend.h"
#include "devtools/BalanceRun.h"
#include "devtools/FixedStepBackend.h"
#include "devtools/ScriptedPresses.h"
#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioRecording.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/content/ProgramFiles.h"
#include "platform/content/Random.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Services.h"
#include "scenes/DemoScene.h"
#include "scenes/GameScenes.h"

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopSignal(int) { g_stopRequested = 1; }

// Ctrl+C and a kill stop the run; without SA_RESTART a call blocked at the time returns
// (EINTR) instead of holding the stop back.
void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// A windowed run that cannot have its window: `shown` on stderr, `logged` in the log only,
// and the status the program exits with.
int WindowFailed(const std::string& shown, const std::string& logged) {
  std::fprintf(stderr, "%s\n", shown.c_str());
  fl::Log::SetStderr(false);
  fl::Log::Error(logged);
  fl::Log::SetFile({});
  return 2;
}

std::uint64_t TimeSeed() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto steady = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
         (static_cast<std::uint64_t>(steady.count()) << 17);
}

// Earlier versions kept the settings, the log and the analytics log beside the save; they
// move to their own folders once, unless a file of that name is already there. Says what moved.
std::string MoveOldFiles() {
  struct OldFile {
    const char* name;
    std::filesystem::path folder;
  };
  const std::filesystem::path data = fl::Storage::DataFolder();
  std::string said;
  for (const OldFile& file : {OldFile{"settings.json", fl::Storage::ConfigFolder()},
                              OldFile{"fistline.log", fl::Storage::StateFolder()},
                              OldFile{"analytics.jsonl", fl::Storage::StateFolder()}}) {
    const std::filesystem::path from = data / file.name, to = file.folder / file.name;
    if (file.folder == data || !fl::Storage::Exists(from) || fl::Storage::Exists(to)) continue;
    std::string error;
    if (fl::Storage::Move(from, to, &error))
      said += (said.empty() ? "Moved " : ", ") + from.string() + " to " + to.string();
    else
      std::fprintf(stderr, "Could not move %s: %s\n", from.string().c_str(), error.c_str());
  }
  return said;
}

// --balance: every tap rate in turn from a fresh save, then the report.
int RunBalanceReport(const fl::CommandLine& cl, int argc, char** argv) {
  BalanceCommand command;
  command.levels = cl.levels > 0 ? cl.levels : 50;
  if (cl.tapRateGiven) command.tapRates = {cl.tapRate};
  command.report = cl.report;
  // A fixed seed unless one is given, so that two reports of the same content agree.
  command.seed = cl.seed ? *cl.seed : 1;
  for (int i = 0; i < argc; ++i) command.commandLine += (i > 0 ? " " : "") + std::string(argv[i]);
  command.makeBackend = [cl]() -> std::unique_ptr<fl::Backend> {
    auto backend = std::make_unique<fl::HeadlessBackend>();
    if (cl.windowGiven) backend->SetScreenSize(cl.windowWidth, cl.windowHeight);
    return backend;
  };
  command.stopRequested = [] { return g_stopRequested != 0; };
  // The clips exist as in a normal run; waiting for them keeps the workers quiet during the runs.
  fl::Audio::StartSynthesisingClips();
  fl::Audio::WaitForClips();
  const int code = RunBalanceCommand(command);
  fl::Audio::Reset();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  const std::optional<fl::CommandLine> parsed = fl::CommandLine::Parse(argc, argv, &exitCode);
  if (!parsed) return exitCode;
  const fl::CommandLine& cl = *parsed;
  fl::Log::SetVerbose(cl.verbose);
  StandardAssets::SettingsData::SetDevelopmentSwitch(cl.development);
  if (std::error_code ec; !std::filesystem::is_directory(fl::Resources::ContentFolder(), ec)) {
    const std::filesystem::path program = fl::ProgramFiles::ProgramFolder();
    // Before the data folder is known there is no log file yet: the error goes to stderr.
    if (const char* env = std::getenv("FISTLINE_CONTENT"); env && *env)
      fl::Log::Error(fmt::format(
          "The game's content was not found: FISTLINE_CONTENT names {}, which is not a folder.", env));
    else
      fl::Log::Error(fmt::format(
          "The game's content was not found: looked in {} and {}. Set FISTLINE_CONTENT to the content folder "
          "if it is elsewhere.",
          (program / ".." / "share" / "fistline" / "content").string(), (program / "content").string()));
    return 1;
  }
  if (cl.balance) {
    InstallStopSignals();
    return RunBalanceReport(cl, argc, argv);
  }

  if (!cl.dataDir.empty()) fl::Storage::SetDataFolder(cl.dataDir);
  std::string error;
  for (const std::filesystem::path& folder :
       {fl::Storage::DataFolder(), fl::Storage::ConfigFolder(), fl::Storage::StateFolder()}) {
    if (!fl::Storage::EnsureFolder(folder, &error)) {
      std::fprintf(stderr, "Cannot create the folder %s: %s\n", folder.string().c_str(), error.c_str());
      return 1;
    }
  }
  // One run per data folder: a second would overwrite the first one's progress.
  if (!fl::Storage::LockDataFolder(&error)) {
    const std::string message =
        "Cannot start: " + error + ". Close the other game, or give another --data-dir.";
    std::fprintf(stderr, "%s\n", message.c_str());
    if (!cl.headless) fl::ShowFolderInUse(cl, message);
    return 4;
  }
  const std::string moved = MoveOldFiles();
  fl::Log::SetFile(fl::Storage::StateFolder() / "fistline.log");
  if (!moved.empty()) fl::Log::Info(moved);

  // Stop cleanly on Ctrl+C or a kill, so the last frame finishes and the log is complete.
  InstallStopSignals();

  const std::uint64_t seed = cl.seed ? *cl.seed : TimeSeed();
  fl::Random::Seed(seed);
  fl::Log::Info(fmt::format("Random seed {}{}", seed, cl.seed ? "" : " (from the clock)"));

  fl::Services::ResetToDefaults();

  // The content files are read on workers while the window and scene 0 come up.
  fl::Resources::ReadAheadAll();

  std::unique_ptr<fl::Backend> backend;
  fl::HeadlessBackend* headless = nullptr;
  // The window module, in a windowed run only.
  const fl::WindowedModule* windowed = nullptr;
  if (cl.headless) {
    auto h = std::make_unique<fl::HeadlessBackend>();
    if (cl.windowGiven) h->SetScreenSize(cl.windowWidth, cl.windowHeight);
    headless = h.get();
    backend = std::move(h);
  } else {
    // The window's code and libraries are loaded only now, for a windowed run.
    const fl::WindowedModule* module = fl::LoadWindowedModule(&error);
    if (!module)
      return WindowFailed("The game cannot open its window: " + error,
                          "The game cannot open its window: " + error);
    fl::SdlOptions options;
    options.width = cl.windowWidth;
    options.height = cl.windowHeight;
    auto w = module->create(options, &error);
    if (!w)
      return WindowFailed(
          "No display available (" + error +
              "). Run with --headless, or set SDL_VIDEODRIVER=offscreen to render without a screen.",
          "No display available: " + error);
    if (!cl.screenshot.empty()) module->setScreenshot(*w, cl.screenshot, cl.screenshotFrame);
    fl::Services::SetHaptics(module->makeHaptics());
    windowed = module;
    backend = std::move(w);
  }
  if (!cl.recordAudio.empty() && !fl::AudioRecording::Start(cl.recordAudio, &error)) {
    std::fprintf(stderr, "Cannot record the sound: %s\n", error.c_str());
    return 1;
  }
  // Headless, sounds are recorded; the clips exist either way so the game plays the same.
  // The clips are made on worker threads; a lookup waits only for the clip it asks for.
  fl::Audio::StartSynthesisingClips();

  // With a fixed step the window's frames last 1/60 s of game and real time each, as headless.
  std::unique_ptr<fl::FixedStepBackend> fixedStep;
  if (windowed && cl.fixedStep) fixedStep = std::make_unique<fl::FixedStepBackend>(*backend);
  fl::Backend& steppedBackend = fixedStep ? static_cast<fl::Backend&>(*fixedStep) : *backend;

  long long maxFrames = cl.frames;
  const double fixedFrameTime = headless ? headless->FrameTimeSetting() : fixedStep ? fixedStep->Step() : 0.0;
  if (fixedFrameTime > 0.0 && cl.seconds > 0.0) {
    // Game time advances by one fixed frame per frame; the small margin absorbs rounding.
    const double frames = std::ceil(cl.seconds / fixedFrameTime - 1e-9);
    maxFrames = frames >= 9.0e18 ? std::numeric_limits<long long>::max()
                                 : std::max(1LL, static_cast<long long>(frames));
  }
  if (headless && maxFrames <= 0)
    std::fprintf(stderr,
                 "Running headless until interrupted (Ctrl+C); --frames or --seconds "
                 "stop it on its own.\n");

  // The autoplay's and the scripted presses' taps join the backend's own input, so they take
  // the paths a person's do.
  std::unique_ptr<fl::AutoplayBackend> autoplayInput;
  if (cl.autoplay || !cl.presses.empty())
    autoplayInput = std::make_unique<fl::AutoplayBackend>(steppedBackend);
  fl::Backend& frameBackend = autoplayInput ? static_cast<fl::Backend&>(*autoplayInput) : steppedBackend;

  long long ran = 0;
  bool pressesMissed = false;
  bool contentFailed = false;
  std::string stopReason = "quit";
  {
    fl::PhysicsWorld::SetEnabled(!cl.noPhysics);
    fl::Engine engine(frameBackend);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> poseFile(nullptr, &std::fclose);
    if (!cl.tracePose.empty()) {
      poseFile.reset(std::fopen(cl.tracePose.c_str(), "w"));
      if (poseFile)
        engine.PersistentScene().CreateObject("Pose Trace").AddComponent<PoseTrace>(poseFile.get());
      else
        fl::Log::Error("Cannot write the pose trace to " + cl.tracePose);
    }
    Autoplay* autoplay = nullptr;
    if (cl.autoplay)
      autoplay = &engine.PersistentScene()
                      .CreateObject("Autoplay")
                      .AddComponent<Autoplay>([input = autoplayInput.get()](fl::Vec2 p) { input->Tap(p); },
                                              cl.tapRate);
    ScriptedPresses* presses = nullptr;
    if (!cl.presses.empty())
      presses = &engine.PersistentScene()
                     .CreateObject("Scripted Presses")
                     .AddComponent<ScriptedPresses>(
                         [input = autoplayInput.get()](fl::Vec2 p) { input->Tap(p); }, cl.presses);
    if (!cl.demo.empty()) {
      fl::Log::Info("Showing the '" + cl.demo + "' demo instead of the game");
      // The name was checked when the command line was read.
      const std::string demo = cl.demo;
      engine.RegisterScene(0, "Demo", [demo](fl::Scene& scene) { fl::BuildDemo(demo, scene); });
    } else {
      fl::RegisterGameScenes(engine);
    }
    engine.LoadScene(0);
    for (;;) {
      if (g_stopRequested) {
        stopReason = "interrupted";
        // Progress of a level under way is on disk before the run ends.
        if (StandardAssets::SA::IsGame()) StandardAssets::SA::Save();
        break;
      }
      if (engine.QuitRequested() || backend->QuitRequested()) break;
      if (maxFrames > 0 && ran >= maxFrames) {
        stopReason = "frame limit";
        break;
      }
      if (windowed && !fixedStep && cl.seconds > 0.0 && engine.GetClock().RealTime() >= cl.seconds) {
        stopReason = "time limit";
        break;
      }
      engine.RunFrame();
      ++ran;
      fl::AudioRecording::Pump(engine.GetClock().RealFrameTime());
      // The sound device opens once the first frame is on screen: finding one can take a
      // tenth of a second (longer on a machine without one), and the loading screen plays
      // nothing. Without a device a recorder stays in place and the game runs silent.
      if (windowed && ran == 1) fl::Audio::SetOutput(windowed->makeAudioOutput());
    }
    if (engine.Failed()) {
      stopReason = "the game's content could not be built";
      contentFailed = true;
    }
    fl::Log::Info(fmt::format("Stopped after {} frames ({})", ran, stopReason));
    if (autoplay) autoplay->PrintSummary();
    if (presses) {
      for (const ScriptedPresses::Press& p : presses->Pending()) {
        fl::Log::Error(
            fmt::format("The scripted press of '{}' from frame {} did not happen: the control "
                        "was not shown, or was covered, before the run stopped",
                        p.control, p.frame));
        pressesMissed = true;
      }
    }
  }

  exitCode = pressesMissed || contentFailed ? 1 : 0;
  if (contentFailed)
    std::fprintf(stderr,
                 "The game's content could not be built from %s (see the log); set FISTLINE_CONTENT to "
                 "the content folder if it is elsewhere.\n",
                 fl::Resources::ContentFolder().string().c_str());
  if (windowed && !cl.screenshot.empty() && !windowed->screenshotWritten(*backend)) {
    fl::Log::Error(
        fmt::format("The screenshot of frame {} was not written to {}", cl.screenshotFrame, cl.screenshot));
    exitCode = 1;
  }
  fl::AudioRecording::Stop();
  // The audio device stops pulling from the mixer before anything else goes, and with the
  // haptics device before the window, so SDL shuts down with the backend.
  fl::Audio::Reset();
  fl::Services::ResetToDefaults();
  backend.reset();
  fl::Log::SetFile({});
  return exitCode;
}
