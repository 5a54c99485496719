#pragma once
// The real game from scene 0 in a fresh data folder, for tests and benchmarks alike: the
// framework's shared state reset before and after, its own engine on a backend the caller
// gives, and the folder removed at the end. Links neither the test framework nor the
// benchmark library.
#include <filesystem>
#include <functional>
#include <memory>

namespace fl {
class Backend;
class Engine;
}  // namespace fl

namespace StandardAssets {
class SaveData;
}

namespace fl::support {

class GameSession {
 public:
  // Resets the shared state and the outside services and makes a fresh data folder under the
  // temporary folder, named for this process, `what` and a counter.
  explicit GameSession(const char* what);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The engine on `backend` with the game's scenes registered; what a caller sets up between
  // the constructor and this (a log, recorders, a save file) is in place when the engine comes.
  fl::Engine& Start(fl::Backend& backend);
  // Ends the engine (before its backend goes); the destructor does it too.
  void Stop();

  fl::Engine& Engine() { return *engine_; }
  bool Started() const { return engine_ != nullptr; }
  const std::filesystem::path& DataFolder() const { return dataFolder_; }

  void RunFrames(int frames);
  // Runs frames until `done` holds after one; false when `maxFrames` ran without it.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);

 private:
  std::filesystem::path dataFolder_;
  std::unique_ptr<fl::Engine> engine_;
};

// An empty folder under the temporary folder named for this process, `what` and a counter.
std::filesystem::path FreshTemporaryFolder(const char* what);

// The save record of a player past the privacy policy and both tutorials, at `level` on enemy
// `enemyIndex`; everything else as a fresh record.
StandardAssets::SaveData PlayedRecord(int level, int enemyIndex);

// Writes `record` as the save file of data folder `folder`, as the game replaces it.
bool WriteSaveRecord(const std::filesystem::path& folder, const StandardAssets::SaveData& record);

}  // namespace fl::support
