#pragma once
// Handle of a scene load running in the background.
namespace fl {

class SceneLoad {
 public:
  // 0 to 0.9 while loading and while activation is held; 1 once the scene has replaced the old one.
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool AllowActivation() const { return allowActivation_; }
  // While false, a finished load waits at 0.9 instead of replacing the current scene.
  void SetAllowActivation(bool allow) { allowActivation_ = allow; }
  int BuildIndex() const { return buildIndex_; }

 private:
  friend class Engine;
  int buildIndex_ = -1;
  float progress_ = 0.0f;
  bool done_ = false;
  bool allowActivation_ = true;
  bool built_ = false;
};

}  // namespace fl
