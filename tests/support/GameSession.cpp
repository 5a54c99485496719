/*
 * Gives one run of the game its own data folder and engine, with the shared state cleared around
 * it. The constructor prepares state, folder and services; Start then builds the engine, which
 * RunFrames and RunUntil dereference, so Start must come first. The free functions make folders
 * and save files for a caller to set up beforehand.
 */
#include "tests/support/GameSession.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/content/Storage.h"
#include "platform/core/Engine.h"
#include "platform/services/Services.h"
#include "scenes/GameScenes.h"
#include "scenes/SharedState.h"

namespace fl::support {

std::filesystem::path FreshTemporaryFolder(const char* what) {
  static std::atomic<int> counter{0};
  const auto path =
      std::filesystem::temp_directory_path() /
      ("fl-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::error_code ec;
  // An earlier process with the same id may have left a folder of this name, so it is removed
  // before being made anew.
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path, ec);
  return path;
}

StandardAssets::SaveData PlayedRecord(int level, int enemyIndex) {
  StandardAssets::SaveData r;
  r.privacyPolicyAccepted = true;
  r.level = level;
  r.enemyIndex = enemyIndex;
  r.tapTutCompleted = true;
  r.upgradeTutCompleted = true;
  return r;
}

bool WriteSaveRecord(const std::filesystem::path& folder, const StandardAssets::SaveData& record) {
  const std::vector<std::uint8_t> bytes = StandardAssets::SaveFile::Encode(record);
  return fl::Storage::AtomicReplace(folder / "save.data", std::span<const std::uint8_t>(bytes));
}

GameSession::GameSession(const char* what) {
  fl::ResetSharedGameState();
  dataFolder_ = FreshTemporaryFolder(what);
  fl::Storage::SetDataFolder(dataFolder_);
  fl::Services::ResetToDefaults();
}

GameSession::~GameSession() {
  // The engine goes before the state, services and folder it runs on are reset.
  Stop();
  fl::ResetSharedGameState();
  fl::Services::ResetToDefaults();
  fl::Storage::SetDataFolder({});
  std::error_code ec;
  std::filesystem::remove_all(dataFolder_, ec);
}

fl::Engine& GameSession::Start(fl::Backend& backend) {
  engine_ = std::make_unique<fl::Engine>(backend);
  fl::RegisterGameScenes(*engine_);
  return *engine_;
}

void GameSession::Stop() { engine_.reset(); }

void GameSession::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) engine_->RunFrame();
}

bool GameSession::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    engine_->RunFrame();
    // Checked after the frame, so a condition that already holds still costs one frame, and a
    // `maxFrames` of 0 returns false without asking.
    if (done()) return true;
  }
  return false;
}

}  // namespace fl::support
