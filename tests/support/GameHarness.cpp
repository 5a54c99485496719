/*
 * Puts the game together on a headless backend for a scene test and passes frame stepping on to a
 * GameSession. Recorders take the place of the outside services before the engine starts, and the
 * harness keeps plain pointers to them after handing them to Services. Scene 0 can be registered
 * again with a chosen loading bar and a hook that changes the settings. On teardown the engine
 * ends first, then its backend, and the session's own destructor follows once the members declared
 * after it are gone.
 */
#include "tests/support/GameHarness.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <string>

#include "framework/FadeScript.h"
#include "framework/Initialize.h"
#include "framework/LoadFillBar.h"
#include "framework/LoadScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Storage.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/services/Services.h"
#include "platform/ui/Image.h"
#include "progression/GameManager.h"
#include "scenes/GameScenes.h"
#include "scenes/SharedState.h"
#include "scenes/StartupScene.h"
#include "telemetry/EventScript.h"

namespace fl::test {

namespace {

// Sits on the bootstrap object right after the bootstrap component, so it is created just
// after start-up has loaded the settings and before any other object of scene 0 reads them.
class SettingsOverride : public fl::Component {
 public:
  explicit SettingsOverride(std::function<void(StandardAssets::SettingsData&)> change)
      : change_(std::move(change)) {}
  void OnCreate() override {
    using StandardAssets::SA;
    // applied_ stays false while no settings are loaded, so a later call can still make the
    // change; once made, it is not made twice.
    if (applied_ || !SA::Settings) return;
    applied_ = true;
    // A copy, so that nothing shared with the loaded asset changes.
    SA::Settings = std::make_shared<StandardAssets::SettingsData>(*SA::Settings);
    change_(*SA::Settings);
  }

 private:
  std::function<void(StandardAssets::SettingsData&)> change_;
  bool applied_ = false;
};

}  // namespace

GameHarness::GameHarness() : GameHarness(Options{}) {}

GameHarness::GameHarness(Options options) : options_(std::move(options)) {
  // The session member is built before this body runs and has by then reset the services, so the
  // recorders set below are not undone.
  log_ = std::make_unique<fl::LogCapture>();
  if (options_.recordServices) {
    auto analytics = std::make_unique<fl::RecordingAnalytics>();
    auto appEvents = std::make_unique<fl::RecordingAppEvents>();
    analytics_ = analytics.get();
    appEvents_ = appEvents.get();
    fl::Services::SetAnalytics(std::move(analytics));
    fl::Services::SetAppEvents(std::move(appEvents));
  }
  auto haptics = std::make_unique<fl::RecordingHaptics>();
  haptics_ = haptics.get();
  fl::Services::SetHaptics(std::move(haptics));

  backend_ = std::make_unique<fl::HeadlessBackend>(options_.frameTime);
  fl::Engine& engine = session_.Start(*backend_);

  if (options_.loadingBar || options_.settings) {
    auto bar = options_.loadingBar;
    auto change = options_.settings;
    // Registered after Start, which registers the game's scenes, and before LoadScene asks for
    // scene 0. The lambda holds its own copies of both options.
    engine.RegisterScene(0, "Startup", [bar, change](fl::Scene& scene) {
      // Tests whether the option was set, not its value: a set `false` still takes the
      // two-argument call.
      if (bar)
        BuildStartupScene(scene, *bar);
      else
        BuildStartupScene(scene);
      if (change)
        if (fl::SceneObject* boot = scene.Find(kBootstrapObjectName))
          boot->AddComponent<SettingsOverride>(change);
    });
  }
  if (options_.loadFirstScene) engine.LoadScene(0);
}

// The session resets the shared state and the services and removes the folder after this.
GameHarness::~GameHarness() {
  session_.Stop();
  backend_.reset();
  analytics_ = nullptr;
  appEvents_ = nullptr;
  haptics_ = nullptr;
}

fl::Scene& GameHarness::CurrentScene() { return Engine().CurrentScene(); }

void GameHarness::RunFrames(int frames) { session_.RunFrames(frames); }

void GameHarness::RunSeconds(double seconds) {
  const double frameTime = backend_->FrameTimeSetting();
  // A part frame counts as a whole one: 0.11 s at 0.1 s a frame gives 2 frames. The tiny
  // subtraction keeps a quotient that rounding left just above a whole number from adding a frame.
  const int frames = static_cast<int>(std::ceil(seconds / frameTime - 1e-9));
  RunFrames(frames);
}

bool GameHarness::RunUntil(const std::function<bool()>& done, int maxFrames) {
  return session_.RunUntil(done, maxFrames);
}

bool GameHarness::InScene(int buildIndex) { return Engine().CurrentScene().BuildIndex() == buildIndex; }

void GameHarness::Tap(fl::Vec2 position) { backend_->Tap(position); }

void GameHarness::ResetStatics() { fl::ResetSharedGameState(); }

fl::Color FadeColor(const StandardAssets::FadeScript& fade) {
  // A fade without an image gives a colour built from -1, outside the usual 0 to 1 range, instead
  // of following a null pointer.
  return fade.image ? fade.image->Color() : fl::Color(-1.0f);
}

float FadeAlpha(const StandardAssets::FadeScript& fade) { return FadeColor(fade).a; }

bool FadeCatchesPointer(const StandardAssets::FadeScript& fade) {
  return fade.image && fade.image->CatchesPointer();
}

}  // namespace fl::test
