#pragma once
// Pauses the game while its window is not in focus (or hidden), following the backend's focus
// signal: the game clock stops and the sound is muted. During a level the pause panel opens
// and stays when focus returns; elsewhere the game goes on by itself.
#include "platform/core/Component.h"

namespace StandardAssets {

class FocusPause : public fl::Component {
 public:
  // True while a focus pause holds the game.
  static bool IsPaused();

  // Pauses or resumes to match the window's focus; the per-frame step.
  void Follow(bool focused);

  // The first one lives for the whole run (its object is kept across loads); a later one
  // removes its object.
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;
  // Leaving the scene resumes the game, so that no pause outlives its component.
  void OnDisable() override;

 private:
  void Resume();

  static bool paused_;
  static FocusPause* instance_;
  bool mine_ = false;
};

}  // namespace StandardAssets
