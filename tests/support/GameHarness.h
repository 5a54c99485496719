#pragma once
// Runs the real game headless for scene tests: its own engine, a fresh data folder,
// in-memory outside services and a log capture, with the framework's shared state reset
// before and after.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/LogCapture.h"
#include "platform/core/Math.h"
#include "platform/services/ServiceRecorders.h"
#include "tests/support/GameSession.h"

namespace fl {
class Engine;
class HeadlessBackend;
class Scene;
}  // namespace fl

namespace StandardAssets {
class FadeScript;
class SettingsData;
}  // namespace StandardAssets

namespace fl::test {

class GameHarness {
 public:
  struct Options {
    // Real seconds per frame.
    double frameTime = 1.0 / 60.0;
    // Scene 0 with (true) or without (false) its loading bar; unset: as the content says.
    std::optional<bool> loadingBar;
    // Changes made to the settings right after start-up has loaded them, before anything
    // reads them.
    std::function<void(StandardAssets::SettingsData&)> settings;
    // Asks for scene 0 so that the first frame shows it.
    bool loadFirstScene = true;
    // Analytics and app events go to the in-memory recorders; when false they go to the
    // default sinks (analytics.jsonl in the data folder) and the recorders are not there.
    bool recordServices = true;
  };

  GameHarness();
  explicit GameHarness(Options options);
  ~GameHarness();
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  fl::Engine& Engine() { return session_.Engine(); }
  fl::HeadlessBackend& Backend() { return *backend_; }
  fl::Scene& CurrentScene();
  const std::filesystem::path& DataFolder() const { return session_.DataFolder(); }

  void RunFrames(int frames);
  // Runs as many frames as cover `seconds` of real time.
  void RunSeconds(double seconds);
  // Runs frames until `done` holds after a frame; false when `maxFrames` ran without it.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  // The current scene has this build index.
  bool InScene(int buildIndex);
  // A pointer tap at this screen position (down at the next frame, up at the one after).
  void Tap(fl::Vec2 position);

  // Only with Options::recordServices.
  fl::RecordingAnalytics& Analytics() { return *analytics_; }
  fl::RecordingAppEvents& AppEvents() { return *appEvents_; }
  fl::RecordingHaptics& Haptics() { return *haptics_; }
  fl::LogCapture& Logs() { return *log_; }

  // Puts every shared static of the framework and the game back to a fresh run's value.
  static void ResetStatics();

 private:
  Options options_;
  fl::support::GameSession session_{"game"};
  std::unique_ptr<fl::LogCapture> log_;
  fl::RecordingAnalytics* analytics_ = nullptr;
  fl::RecordingAppEvents* appEvents_ = nullptr;
  fl::RecordingHaptics* haptics_ = nullptr;
  std::unique_ptr<fl::HeadlessBackend> backend_;
};

// The fade image's colour, its alpha, and whether it catches the pointer now.
fl::Color FadeColor(const StandardAssets::FadeScript& fade);
float FadeAlpha(const StandardAssets::FadeScript& fade);
bool FadeCatchesPointer(const StandardAssets::FadeScript& fade);

}  // namespace fl::test
