/*
 * Runs the game under a benchmark's control by wrapping a backend in the autoplay input and
 * handing that to a test session. The constructor prepares the save, the log and the clips before
 * the session starts, because loading scene 0 may already use them. Benchmarks then advance the
 * game through RunFrames and RunUntil, and StartEndlessFight uses both to get from the first scene
 * into a fight. Tear-down goes the other way, from the session to the input to the backend.
 */
#include "bench/BenchGame.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "devtools/AutoplayBackend.h"
#include "framework/FadeScript.h"
#include "framework/LoadFillBar.h"
#include "framework/LoadScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/services/Services.h"
#include "progression/GameManager.h"
#include "scenes/GameScenes.h"
#include "scenes/SharedState.h"
#include "telemetry/EventScript.h"

namespace fl::bench {

namespace fs = std::filesystem;

// The process id keeps benchmark programs running at the same time out of each other's folders.
// File errors are not reported: the path comes back even when the folder could not be made.
fs::path FreshBenchFolder(const char* what) {
  const fs::path path =
      fs::temp_directory_path() / ("fl-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_directories(path, ec);
  return path;
}

BenchGame::BenchGame(Options options) : options_(std::move(options)) {
  const fs::path& dataFolder = session_.DataFolder();
  if (options_.save) fl::support::WriteSaveRecord(dataFolder, *options_.save);
  // As the program does: the log goes to the data folder; stderr would only slow the figures.
  fl::Log::SetStderr(false);
  fl::Log::SetFile(dataFolder / "fistline.log");
  // The program makes the sound clips before the first frame; they are kept between games.
  if (fl::Audio::ClipCount() == 0) fl::Audio::LoadSynthesisedClips();

  fl::Backend* backend = options_.backend;
  if (!backend) {
    headless_ = std::make_unique<fl::HeadlessBackend>();
    backend = headless_.get();
  }
  // The wrapper is built on a reference to the backend, so the backend, owned here or by the
  // caller, has to outlive it.
  input_ = std::make_unique<fl::AutoplayBackend>(*backend);
  session_.Start(*input_).LoadScene(0);
}

// The session resets the shared state and the services and removes the folder after this.
BenchGame::~BenchGame() {
  // The session runs on input_, and input_ on the backend, so each is let go before the one it
  // depends on. The session object itself is declared before both pointers and so is destroyed
  // after them.
  session_.Stop();
  input_.reset();
  headless_.reset();
  // The log has to leave the data folder before the session removes that folder.
  fl::Log::SetFile({});
  fl::Log::SetStderr(true);
}

void BenchGame::RunFrames(int frames) { session_.RunFrames(frames); }

bool BenchGame::RunUntil(const std::function<bool()>& done, int maxFrames) {
  return session_.RunUntil(done, maxFrames);
}

void BenchGame::Tap(fl::Vec2 position) { input_->Tap(position); }

fl::Vec2 BenchGame::FieldPoint() {
  // On a 720 by 1280 screen this is (360, 665.6), just below the middle.
  return {static_cast<float>(fl::Screen::Width()) * 0.5f, static_cast<float>(fl::Screen::Height()) * 0.52f};
}

EnemyController* BenchGame::CurrentEnemy() {
  return EnemyManager::scr ? EnemyManager::scr->CurrentEnemy() : nullptr;
}

bool BenchGame::StartEndlessFight() {
  using StandardAssets::FadeScript;
  using StandardAssets::PanelManager;
  const bool ready = RunUntil(
      [] {
        // Each shared pointer is tested before it is used, since the objects behind them may not
        // exist in the early frames. The fade must also have ended and an enemy be present. The
        // limit of 3000 frames is 50 seconds of game time at 1/60 s each.
        return PanelManager::manager && PanelManager::manager->IsStarted() && FadeScript::fadeScript &&
               !FadeScript::fadeScript->animate && EnemyManager::scr && EnemyManager::scr->IsStarted() &&
               PlayerController::scr && PlayerController::scr->IsStarted() && CurrentEnemy();
      },
      3000);
  if (!ready) return false;
  PanelManager::manager->StartGame();
  // The game state is checked one frame after StartGame, so a start that did not take is reported
  // as false.
  RunFrames(1);
  if (!StandardAssets::SA::IsGame()) return false;
  PlayerController::scr->SetImmortal();
  CurrentEnemy()->SetStats(1e9f, 1.0f, 1.0f);
  return true;
}

void BenchGame::ResetStatics() { fl::ResetSharedGameState(); }

}  // namespace fl::bench
