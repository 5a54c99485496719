#include "framework/LoadScript.h"

#include <algorithm>

#include "framework/FadeScript.h"
#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/SceneLoad.h"
#include "platform/core/SceneObject.h"
#include "telemetry/EventScript.h"

namespace StandardAssets {

LoadScript* LoadScript::loadScript = nullptr;
float LoadScript::loadProgress = 0.0f;
int LoadScript::_loadOperation = 0;

namespace {
constexpr int kGameScene = 1;
}

// ---------------------------------------------------------------- controller

void LoadScript::AddLoadOperation(bool add, std::string_view /*debug*/) {
  _loadOperation += add ? 1 : -1;
  CheckLoadOperations();
}

void LoadScript::CheckLoadOperations() {
  if (_loadOperation > 0 || !loadScript) return;
  // A copy: an action may add or take back actions while the list runs.
  const std::vector<LoadEndAction> actions = loadScript->loadEnd;
  for (const LoadEndAction& a : actions)
    if (a.action) a.action();
}

float LoadScript::GetLoadProgress() { return loadProgress; }

int LoadScript::LoadOperationCount() { return _loadOperation; }

void LoadScript::ResetStatics() {
  loadScript = nullptr;
  loadProgress = 0.0f;
  _loadOperation = 0;
}

void LoadScript::OnCreate() {
  loadScript = this;
  AddLoadOperation(true, "Init");
}

void LoadScript::OnStart() {
  const bool async =
      SA::Settings && SA::Settings->loadSettings.loadingType == SettingsData::LoadingType::async;
  fl::Scene& scene = fl::Engine::Current().CurrentScene();
  if (async) {
    scene.CreateObject("AsyncLoad").AddComponent<AsyncLoad>();
  } else {
    scene.CreateObject("DirectlyLoad").AddComponent<DirectlyLoad>();
  }
}

void LoadScript::OnDestroy() {
  if (loadScript == this) loadScript = nullptr;
}

void LoadScript::RemoveLoadEnd(const void* owner) {
  std::erase_if(loadEnd, [owner](const LoadEndAction& a) { return a.owner == owner; });
}

// ---------------------------------------------------------------- direct loader

void LoadScript::DirectlyLoad::OnCreate() {
  SA::Hide::Log("Load direct", &Owner());
  if (loadScript) loadScript->loadEnd.push_back({this, [this] { Load(); }});
  loadProgress = 1.0f;
}

void LoadScript::DirectlyLoad::OnStart() { FadeScript::StartFade(false, nullptr); }

void LoadScript::DirectlyLoad::OnDestroy() {
  // The controller outlives scene 0; it must not keep an action of a loader that is gone.
  if (loadScript) loadScript->RemoveLoadEnd(this);
}

void LoadScript::DirectlyLoad::Load() {
  FadeScript::StartFade(true, [] {
    SA::LoadScene(kGameScene);
    EventScript::LoadSceneFinished();
  });
}

// ---------------------------------------------------------------- background loader

void LoadScript::AsyncLoad::OnCreate() {
  fl::Log::Info("SA: Loading async");
  if (loadScript) loadScript->loadEnd.push_back({this, [this] { Load(); }});
}

void LoadScript::AsyncLoad::OnStart() {
  FadeScript::StartFade(false, [this] { StartLoading(); });
}

void LoadScript::AsyncLoad::OnPostUpdate() {
  // The engine holds a finished load that may not activate at 0.9, so this reaches 1 then.
  if (asyncLoad) loadProgress = asyncLoad->Progress() / 0.9f;
}

void LoadScript::AsyncLoad::OnDestroy() {
  if (loadScript) loadScript->RemoveLoadEnd(this);
}

void LoadScript::AsyncLoad::StartLoading() {
  if (asyncLoad) return;
  StartRoutine(LoadRoutine());
  if (asyncLoad) asyncLoad->SetAllowActivation(false);
}

fl::Routine LoadScript::AsyncLoad::LoadRoutine() {
  asyncLoad = fl::Engine::Current().LoadSceneInBackground(kGameScene);
  if (!asyncLoad) co_return;  // the engine logged why
  asyncLoad->SetAllowActivation(false);
  while (!asyncLoad->IsDone()) co_await fl::NextFrame();
}

void LoadScript::AsyncLoad::Load() {
  // When the loading-end action comes before the fade-in has ended (its fade replaces the
  // fade-in's completion), the load has not started yet: start it now, held, so that there
  // is always a load for the fade to black to release.
  StartLoading();
  FadeScript::StartFade(true, [this] {
    if (asyncLoad) asyncLoad->SetAllowActivation(true);
    EventScript::LoadSceneFinished();
  });
}

}  // namespace StandardAssets
