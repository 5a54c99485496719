#pragma once
// The engine: owns the scenes, the clock, input and the scheduler, and runs the frame.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Clock.h"
#include "platform/core/FramePacing.h"
#include "platform/core/FrameStep.h"
#include "platform/core/InputFrame.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneLoad.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Screen.h"

namespace fl {

class Engine {
 public:
  using SceneBuilder = std::function<void(Scene&)>;

  explicit Engine(Backend& backend);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // The engine that is running now (the most recently constructed one still alive).
  static Engine& Current();
  static bool HasCurrent();

  // One frame, in this order: clock, input, scene switch, starts, updates, delayed calls
  // and routines, animation and particles, post-updates, removals, draw; then pacing.
  void RunFrame();
  // Installs the facility that carries out `step` (the same for every engine; installing it
  // again is harmless). The core knows the order of the steps, not the facilities.
  static void InstallStep(FrameStep step, FrameStepRun run);
  // Runs frames until the backend asks to quit, `Quit` is called, or `maxFrames` (> 0) ran.
  void Run(long long maxFrames = 0);
  void Quit() { quit_ = true; }
  // Stops the run because it cannot go on (content that cannot be built); the program then
  // exits with an error.
  void QuitWithError() { quit_ = failed_ = true; }
  bool QuitRequested() const { return quit_; }
  bool Failed() const { return failed_; }

  // Scenes by build index.
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  bool HasScene(int buildIndex) const { return sceneBuilders_.count(buildIndex) != 0; }
  // Replaces the current scene at the next frame's scene-switch step.
  bool LoadScene(int buildIndex);
  // Builds the scene in the background; it replaces the current one once done and allowed.
  std::shared_ptr<SceneLoad> LoadSceneInBackground(int buildIndex);
  Scene& CurrentScene() { return *scene_; }
  // Objects that survive scene loads live here.
  Scene& PersistentScene() { return *persistent_; }
  // Moves a root object (with its children) out of the current scene so that loads keep it.
  void KeepAcrossLoads(SceneObject& root);

  Clock& GetClock() { return clock_; }
  Scheduler& GetScheduler() { return scheduler_; }
  const InputFrame& GetInput() const { return input_; }
  const ScreenInfo& GetScreen() const { return screen_; }
  Backend& GetBackend() { return backend_; }
  FramePacing& Pacing() { return pacing_; }
  // Asks for the next frames to be drawn also while the pacing is idle.
  void RequestRedraw() { redrawFrames_ = kRedrawFrames; }
  // Whether this frame is to be drawn: always, except while idle with nothing changed.
  bool DrawWanted() const { return !pacing_.idle || redrawFrames_ > 0; }

  // While a batch is open, new objects and components wait with their hooks until it closes,
  // so that a copy or a scene exists whole before its first OnCreate.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  // The scene that new objects go to: the scene being built, else the current one.
  Scene& TargetScene() { return buildingScene_ ? *buildingScene_ : *scene_; }

  int UpdateListSize() const { return static_cast<int>(updateList_.size()); }

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Component;

  void RunStep(FrameStep step);
  void SwitchSceneIfReady();
  void RunStarts();
  void RunUpdates();
  void RunPostUpdates();
  void RunRemovals();
  void RefreshObject(SceneObject& o);
  void RefreshComponent(Component& c);
  void RequestDestroy(SceneObject& o);
  void RequestDestroy(Component& c);
  void TearDown(Component& c);
  void UnloadScene(Scene& s);
  void MakeLive(Scene& s);
  std::unique_ptr<Scene> BuildScene(int buildIndex);

  Backend& backend_;
  Engine* previous_ = nullptr;
  Clock clock_;
  Scheduler scheduler_{&clock_};
  InputFrame input_;
  ScreenInfo screen_;
  FramePacing pacing_;
  bool quit_ = false;
  // While idle, a change (input, a new screen size, RequestRedraw) is drawn for this many
  // frames, so that what it set moving (a button's press animation) settles on screen.
  static constexpr int kRedrawFrames = 30;
  int redrawFrames_ = 0;
  bool failed_ = false;

  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::map<int, SceneEntry> sceneBuilders_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> persistent_;
  int pendingLoad_ = -1;
  std::shared_ptr<SceneLoad> backgroundLoad_;
  std::unique_ptr<Scene> backgroundScene_;

  std::vector<Component*> updateList_;  // active components; removed ones become nullptr
  int updateHoles_ = 0;
  std::vector<Component*> startQueue_;
  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  int batchDepth_ = 0;
  std::vector<SceneObject*> batchObjects_;
  Scene* buildingScene_ = nullptr;
};

}  // namespace fl
