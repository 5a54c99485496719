#pragma once
// The loader controller on the bootstrap object: counts pending load operations and, when
// none is pending, runs the loading-end actions that move scene 0 on to the game scene.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace fl {
class SceneLoad;
}

namespace StandardAssets {

class LoadScript : public fl::Component {
 public:
  // The loader for loadingType directly: fade to black, then load scene 1.
  class DirectlyLoad : public fl::Component {
   public:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    // The loading-end action: fade to black, then show scene 1.
    void Load();
  };

  // The loader for loadingType async: builds scene 1 in the background and lets it
  // replace scene 0 only once the screen is black.
  class AsyncLoad : public fl::Component {
   public:
    void OnCreate() override;
    void OnStart() override;
    void OnPostUpdate() override;
    void OnDestroy() override;
    // The loading-end action: fade to black, then let the background load activate.
    void Load();

    // The engine's handle of the background load; none until the load starts.
    std::shared_ptr<fl::SceneLoad> asyncLoad;

   private:
    // Starts the background load (held from activating) unless it already runs.
    void StartLoading();
    fl::Routine LoadRoutine();
  };

  // One loading-end action; `owner` lets a loader take its action back when it goes.
  struct LoadEndAction {
    const void* owner = nullptr;
    std::function<void()> action;
  };

  // The single loader controller, set on creation.
  static LoadScript* loadScript;
  // Progress of loading scene 1, 0 to 1.
  static float loadProgress;

  // The loading-end actions, run each time the counter is found at 0 or below.
  std::vector<LoadEndAction> loadEnd;

  // Adds (`add` true) or removes one pending load operation, then checks the counter.
  // `debug` is a tag for the reader of the code only.
  static void AddLoadOperation(bool add, std::string_view debug);
  // Runs the loading-end actions when no load operation is pending.
  static void CheckLoadOperations();
  static float GetLoadProgress();
  // The number of pending load operations (may go below 0).
  static int LoadOperationCount();
  // Back to the values of a fresh run (for harnesses that run the game several times).
  static void ResetStatics();

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

  // Takes back every loading-end action that `owner` added.
  void RemoveLoadEnd(const void* owner);

 private:
  static int _loadOperation;
};

}  // namespace StandardAssets
