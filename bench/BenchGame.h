#pragma once
// The real game for benchmarks: scene 0 onwards on a headless or a given backend, in a fresh
// data folder with the default outside services and the log in that folder, taps through the
// same input path the autoplay uses, and the framework's shared state reset around it. The
// set-up is the tests' game session; the log goes to the folder and the clips are made once.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "framework/SaveData.h"
#include "platform/core/Math.h"
#include "tests/support/GameSession.h"

namespace fl {
class AutoplayBackend;
class Backend;
class Engine;
class HeadlessBackend;
}  // namespace fl

class EnemyController;

namespace fl::bench {

class BenchGame {
 public:
  struct Options {
    // Written as save.data before the game starts, so scene 0 reads it and scene 1 loads with
    // it; unset: a first start.
    std::optional<StandardAssets::SaveData> save;
    // The backend to run on; null: a headless one at 1/60 s per frame.
    fl::Backend* backend = nullptr;
  };

  explicit BenchGame(Options options);
  ~BenchGame();
  BenchGame(const BenchGame&) = delete;
  BenchGame& operator=(const BenchGame&) = delete;

  fl::Engine& Engine() { return session_.Engine(); }
  const std::filesystem::path& DataFolder() const { return session_.DataFolder(); }

  void RunFrames(int frames);
  // Runs frames until `done` holds after one; false when `maxFrames` ran without it.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  // A press at this screen position in the next frame, released in the frame after.
  void Tap(fl::Vec2 position);
  // A point of the play field away from every control.
  static fl::Vec2 FieldPoint();

  // Runs until the menu of scene 1 is ready, starts the level as the start control does and
  // makes the fight endless: the fighter cannot fall, the enemy has more health than any
  // benchmark takes off and punches back every second. False when the game never got there.
  bool StartEndlessFight();
  // The enemy being fought, or null.
  static EnemyController* CurrentEnemy();

  // Every shared static of the framework and the game back to a fresh run's value.
  static void ResetStatics();

 private:
  Options options_;
  fl::support::GameSession session_{"bench-game"};
  std::unique_ptr<fl::HeadlessBackend> headless_;
  std::unique_ptr<fl::AutoplayBackend> input_;
};

// A folder under the temporary folder named for this process and `what`, emptied.
std::filesystem::path FreshBenchFolder(const char* what);

}  // namespace fl::bench
