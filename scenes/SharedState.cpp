/*
 * Puts the static pointers, data holders and flags of several classes back to fixed start values.
 * A static added to these classes needs its reset here too, or its value carries over into the
 * next run.
 */
#include "scenes/SharedState.h"

#include "framework/FadeScript.h"
#include "framework/GamePause.h"
#include "framework/LoadFillBar.h"
#include "framework/LoadScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "progression/GameManager.h"
#include "telemetry/EventScript.h"

namespace fl {

void ResetSharedGameState() {
  using namespace StandardAssets;
  SA::instance = nullptr;
  SA::Init = nullptr;
  SA::Settings.reset();
  SA::SaveData.reset();
  SA::TextSettingsData.reset();
  SA::SetIsGame(false);
  LoadScript::ResetStatics();
  FadeScript::fadeScript = nullptr;
  LoadFillBar::loadFillBar = nullptr;
  PanelManager::manager = nullptr;
  EventScript::eventScript = nullptr;
  // Starts as true, unlike the other flags here.
  EventScript::debug_ = true;
  GameManager::instance = nullptr;
  GameManager::canPlayHaptic = false;
  GamePause::Reset();
}

}  // namespace fl
