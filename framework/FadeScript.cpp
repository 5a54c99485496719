#include "framework/FadeScript.h"

#include <algorithm>
#include <utility>

#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"

namespace StandardAssets {

FadeScript* FadeScript::fadeScript = nullptr;

namespace {
float FadeTime() {
  return SA::Settings ? SA::Settings->otherSettings.fadeTime : SettingsData::OtherSettings{}.fadeTime;
}
}  // namespace

void FadeScript::StartFade(bool fadeToBlack, std::function<void()> action) {
  if (!fadeScript) {
    // Without a fade the scene change must still happen: run the action at once.
    fl::Log::Warning("SA: no fade in this scene; its completion runs at once");
    if (action) action();
    return;
  }
  fadeScript->Fade(fadeToBlack, std::move(action));
}

void FadeScript::OnCreate() {
  fadeScript = this;
  image = Owner().GetComponent<fl::Image>();
  StartFade(false, nullptr);
}

void FadeScript::OnDestroy() {
  if (fadeScript == this) fadeScript = nullptr;
}

void FadeScript::Fade(bool fadeToBlack, std::function<void()> newAction) {
  colorFrom = fl::Color(0.0f, 0.0f, 0.0f, fadeToBlack ? 0.0f : 1.0f);
  colorTo = fl::Color(0.0f, 0.0f, 0.0f, fadeToBlack ? 1.0f : 0.0f);
  if (image) {
    image->SetColor(colorFrom);
    image->SetCatchesPointer(true);
  }
  time = 0.0f;
  animate = true;
  // A pending action of an unfinished fade is dropped here.
  action = std::move(newAction);
}

void FadeScript::OnPostUpdate() {
  if (!animate) return;
  const float fadeTime = FadeTime();
  time += fl::Clock::Current().RealFrameTime();
  const float t = fadeTime > 0.0f ? std::clamp(time / fadeTime, 0.0f, 1.0f) : 1.0f;
  if (image) image->SetColor(colorFrom + (colorTo - colorFrom) * t);
  if (time >= fadeTime) {
    time = 0.0f;
    animate = false;
    if (image) image->SetCatchesPointer(false);
    // Taken out first: the action may start the next fade.
    std::function<void()> done = std::move(action);
    action = nullptr;
    if (done) done();
  }
}

}  // namespace StandardAssets
