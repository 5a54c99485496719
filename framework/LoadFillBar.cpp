#include "framework/LoadFillBar.h"

#include <algorithm>

#include "framework/LoadScript.h"
#include "framework/SA.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"

namespace StandardAssets {

LoadFillBar* LoadFillBar::loadFillBar = nullptr;

void LoadFillBar::OnCreate() {
  loadFillBar = this;
  if (!fillImage) {
    fl::Log::Error("SA: Set fillImage in Load Scene.");
    SetEnabled(false);
    return;
  }
  fillImage->SetFillAmount(0.0f);
}

void LoadFillBar::OnStart() {
  LoadScript::AddLoadOperation(true, "Fill Bar");
  StartRoutine(SA::Timer(0.1f, [this] { StartLoad(); }));
}

void LoadFillBar::OnDestroy() {
  if (loadFillBar == this) loadFillBar = nullptr;
}

void LoadFillBar::StartLoad() {
  const bool loadingScreen =
      SA::Settings && SA::Settings->loadSettings.loadingStyle == SettingsData::LoadingStyle::loadingScreen;
  if (!loadingScreen) {
    Finish();
    return;
  }
  SA::Hide::Log("Start Load", &Owner());
  startFill = true;
  loadType = SA::Settings->loadSettings.loadingType;
}

void LoadFillBar::OnPostUpdate() {
  if (!startFill || !fillImage) return;
  const bool async = loadType == SettingsData::LoadingType::async;
  // With async the bar waits until scene 1 is loaded and held.
  if (async && LoadScript::GetLoadProgress() != 1.0f) return;
  time += fl::Clock::Current().RealFrameTime();
  fillImage->SetFillAmount(std::clamp(0.5f * time * time * time, 0.0f, 1.0f) * LoadScript::GetLoadProgress());
  if (fillImage->FillAmount() != 1.0f) return;
  if (async)
    fl::Log::Info("LoadBarFinished()");
  else
    SA::Hide::Log("Load Bar Finished", &Owner());
  Finish();
}

void LoadFillBar::Finish() {
  // A one-time bar keeps its operation (scene 0 then stays); it only stops filling so the
  // finish is not reported again every frame.
  startFill = false;
  if (onetime) return;
  LoadScript::AddLoadOperation(false, "Fill Bar");
  SetEnabled(false);
}

}  // namespace StandardAssets
