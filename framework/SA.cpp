// The facade's run state, level start and end, scene changes, timers and haptics, and the
// framework start-up. The record side (settings, save record, save file) is in SASave.cpp.
#include "framework/SA.h"

#include "devtools/Development.h"
#include "devtools/OtherSettings.h"
#include "devtools/SDKScript.h"
#include "framework/FadeScript.h"
#include "framework/Initialize.h"
#include "framework/LoadScript.h"
#include "framework/PanelManager.h"
#include "framework/PlayerSettings.h"
#include "framework/SaveData.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/services/HapticsDevice.h"
#include "platform/services/Services.h"
#include "progression/GameManager.h"
#include "telemetry/AdScript.h"
#include "telemetry/EventScript.h"

namespace StandardAssets {

SA* SA::instance = nullptr;
// Hide::Initialize adds the service components to this component's object, so it must be set
// before that call.
Initialize* SA::Init = nullptr;
bool SA::isGame_ = false;

namespace {

void ShowResultPanel(bool win) {
  if (!PanelManager::manager) {
    fl::Log::Warning("SA: no panel manager in this scene; the result panel is not shown");
    return;
  }
  if (win)
    PanelManager::manager->WinPanel();
  else
    PanelManager::manager->LosePanel();
}

// Waits on real time, so a slowed or paused game clock does not stretch the delay.
fl::Routine EndDelay(bool win, float delay) {
  co_await fl::WaitRealSeconds(delay);
  // The panel manager is looked up only now, after the wait, so a scene change in between cannot
  // leave a stale pointer.
  ShowResultPanel(win);
}

}  // namespace

bool SA::IsGame() { return isGame_; }

void SA::SetIsGame(bool value) {
  Hide::Log(value ? "IsGame set true" : "IsGame set false");
  isGame_ = value;
}

void SA::StartGame(bool openPanel) {
  // A repeated call stops here, so the level-start events go out once per level.
  if (IsGame()) {
    Hide::Log("Game already started");
    return;
  }
  SetIsGame(true);
  if (GameManager::instance)
    GameManager::instance->EventLevelStart();
  else
    fl::Log::Warning("SA: no game manager in this scene; the level-start events are not sent");
  if (openPanel) {
    if (PanelManager::manager)
      PanelManager::manager->GamePanel();
    else
      fl::Log::Warning("SA: no panel manager in this scene; the game panel is not shown");
  }
}

void SA::EndGame(bool win, float delay, bool forceEnd, bool openPanel) {
  // The first call clears the flag, so a repeat for the same level is ignored. With forceEnd the
  // check is passed over, and each winning call raises the level.
  if (!IsGame() && !forceEnd) {
    Hide::Log("SA.IsGame is false.");
    return;
  }
  SetIsGame(false);
  if (win) {
    // Without a record a fresh one is made, so the win still counts.
    if (!SaveData) SaveData = std::make_unique<StandardAssets::SaveData>();
    // At the largest count the level stays there instead of wrapping to a negative one.
    if (SaveData->level < std::numeric_limits<std::int32_t>::max()) SaveData->level += 1;
    Save();
  }
  if (openPanel) {
    if (delay == 0.0f) {
      ShowResultPanel(win);
    } else if (instance) {
      instance->StartRoutine(EndDelay(win, delay));
    } else {
      fl::Log::Warning("SA: the facade component is missing; the result panel is shown at once");
      ShowResultPanel(win);
    }
  }
  // Does not wait for a delayed panel. After a win the level has already been raised, so GetLevel
  // no longer gives the number of the level just played.
  if (GameManager::instance)
    GameManager::instance->EventLevelEnd(win);
  else
    fl::Log::Warning("SA: no game manager in this scene; the level-end events are not sent");
}

void SA::ReloadScene(int sceneIndex) {
  // The load is the fade's completion: the old scene stays until the screen is black, and the
  // event is sent before the scene is replaced.
  FadeScript::StartFade(true, [sceneIndex] {
    EventScript::NextScene();
    LoadScene(sceneIndex);
  });
}

void SA::LoadScene(int sceneIndex) { fl::Engine::Current().LoadScene(sceneIndex); }

int SA::GetLevel() { return SaveData ? SaveData->level : 0; }

// The parameters are taken by value because the coroutine keeps its own copies across the wait.
// Whatever the action captures by pointer must still outlive the delay.
fl::Routine SA::Timer(float time, std::function<void()> action) {
  co_await fl::WaitRealSeconds(time);
  if (action) action();
}

void SA::PlayHaptic(HapticTypes haptic) {
  // The player's haptics setting silences every pulse.
  if (!PlayerSettings::Current().haptics) return;
  if (!GameManager::canPlayHaptic) return;
  // One permission is good for one request: it is used up even when the kind turns out to be None
  // or out of range. A pulse silenced by the player's setting leaves it untouched.
  GameManager::canPlayHaptic = false;
  const int kind = static_cast<int>(haptic);
  if (haptic == HapticTypes::None || kind < 0 || kind >= fl::HapticsDevice::kKindCount) return;
  fl::Services::Haptics().Pulse(kind);
}

void SA::OnCreate() { instance = this; }

void SA::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------- Hide

void SA::Hide::Initialize() {
  Load();
  fl::Engine& engine = fl::Engine::Current();
  engine.Pacing().verticalSync = false;
  engine.Pacing().targetFrameRate = 60;
  // The load and the frame pacing above take effect even without a bootstrap component.
  if (!Init) {
    fl::Log::Error("SA: start-up without a bootstrap component; the service components are not added");
    return;
  }
  fl::SceneObject& boot = Init->Owner();
  boot.AddComponent<LoadScript>();
  boot.AddComponent<EventScript>();
  boot.AddComponent<AdScript>();
  boot.AddComponent<Development>();
  boot.AddComponent<OtherSettings>();
  boot.AddComponent<SDKScript>();
  // Its OnCreate sets the instance that EndGame needs to run a delayed result panel.
  boot.AddComponent<SA>();
  // Takes back the operation that LoadScript adds in its OnCreate. The quarter second gives
  // others, such as the fill bar, time to add theirs; once the count reaches 0 the loading-end
  // actions run.
  Init->StartRoutine(Timer(0.25f, [] { LoadScript::AddLoadOperation(false, "Init"); }));
}

// These three drop their arguments, so a message that has to appear goes through fl::Log instead.
void SA::Hide::Log(std::string_view, const fl::SceneObject*) {}
void SA::Hide::LogWarning(std::string_view, const fl::SceneObject*) {}
void SA::Hide::LogError(std::string_view, const fl::SceneObject*) {}

}  // namespace StandardAssets
