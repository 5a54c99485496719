/*
 * Turns a lost window focus into a GamePause hold and gives it up when focus returns. OnUpdate
 * passes the focus flag to Follow, and mine_ records that this component took the hold, so
 * repeated calls change nothing.
 */
#include "framework/FocusPause.h"

#include "framework/GamePause.h"
#include "framework/PanelManager.h"
#include "framework/PlayerSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace StandardAssets {

bool FocusPause::paused_ = false;
FocusPause* FocusPause::instance_ = nullptr;

void FocusPause::OnCreate() {
  if (instance_ && instance_ != this) {
    // A duplicate never took the hold, so its mine_ is false and disabling it leaves the first
    // one's pause alone.
    SetEnabled(false);
    Owner().GetScene().Destroy(Owner());
    return;
  }
  instance_ = this;
  // Only an object without a parent is kept across loads here.
  if (!Owner().GetTransform().Parent()) fl::Engine::Current().KeepAcrossLoads(Owner());
}

void FocusPause::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

bool FocusPause::IsPaused() { return paused_; }

void FocusPause::OnUpdate() { Follow(fl::Engine::Current().GetInput().focused); }

void FocusPause::OnDisable() { Resume(); }

void FocusPause::Follow(bool focused) {
  if (focused) {
    Resume();
    return;
  }
  if (mine_) return;
  mine_ = true;
  paused_ = true;
  GamePause::Hold(GamePause::Holder::focus);
  if (PanelManager::manager) PanelManager::manager->PausePanel();
  PlayerSettings::Apply();
}

void FocusPause::Resume() {
  if (!mine_) return;
  mine_ = false;
  paused_ = false;
  GamePause::Release(GamePause::Holder::focus);
  PlayerSettings::Apply();
}

}  // namespace StandardAssets
