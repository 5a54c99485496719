/*
 * Plays one of two scale curves, chosen by a pair of flags that the start methods keep mutually
 * exclusive, with one timer shared by both. The update turns trigger flags into starts before it
 * steps the animations, so a trigger takes effect in the same frame. Loading replaces the curves
 * from content only when the whole entry was read.
 */
#include "world/CustomPopUp.h"

#include <string>

#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

void CustomPopUp::OnCreate() {
  if (!tr) tr = &GetTransform();
}

void CustomPopUp::StartPopUP() {
  timer = 0.0f;
  startPopUp = true;
  startPopDown = false;
}

void CustomPopUp::StartPopDOWN() {
  timer = 0.0f;
  startPopDown = true;
  startPopUp = false;
}

void CustomPopUp::OnUpdate() {
  if (testPopUp) {
    testPopUp = false;
    StartPopUP();
  }
  // Checked second, so when both triggers are set hiding wins.
  if (testPopDown) {
    testPopDown = false;
    StartPopDOWN();
  }
  PopUp();
  PopDown();
}

void CustomPopUp::PopUp() {
  if (!startPopUp) return;
  timer += 4.0f * fl::Clock::Current().FrameTime();
  const float v = popUpCurve.Evaluate(timer);
  fl::Transform& target = tr ? *tr : GetTransform();
  if (onlyY) {
    const fl::Vec3 s = target.LocalScale();
    target.SetLocalScale(fl::Vec3(s.x, v, s.z));
  } else {
    target.SetLocalScale(fl::Vec3(v));
  }
  // The run lasts as many curve-time units as the curve has keys.
  if (timer >= static_cast<float>(popUpCurve.KeyCount())) {
    startPopUp = false;
    timer = 0.0f;
  }
}

void CustomPopUp::PopDown() {
  if (!startPopDown) return;
  timer += fl::Clock::Current().FrameTime();
  const float v = popDownCurve.Evaluate(timer);
  fl::Transform& target = tr ? *tr : GetTransform();
  target.SetLocalScale(fl::Vec3(v));
  // Counted in keys, not in the last key's time: a two-key curve ending at 1 s holds its last
  // value until 2 s.
  if (timer >= static_cast<float>(popDownCurve.KeyCount())) {
    startPopDown = false;
    // Switched off before the scale returns to 1, so full size does not flash up at the end. This
    // is the component's object, even when tr points to another.
    Owner().SetActive(false);
    target.SetLocalScale(fl::Vec3(1.0f));
    timer = 0.0f;
  }
}

bool CustomPopUp::LoadCurves(std::string_view preset) {
  std::string error;
  const auto json = fl::Resources::LoadJson("PopUps", &error);
  if (!json) {
    fl::Log::Error("Pop-up curves not loaded: " + error);
    return false;
  }
  const fl::ContentReader file("PopUps.json", *json);
  const fl::ContentReader entry = file.RequireChild(preset);
  fl::Curve up = entry.RequireCurve("popUpCurve");
  fl::Curve down = entry.RequireCurve("popDownCurve");
  const bool y = entry.Bool("onlyY", false);
  // One check covers the entry and both curves, and it comes before the members are assigned, so a
  // failed load changes none of them.
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  popUpCurve = std::move(up);
  popDownCurve = std::move(down);
  onlyY = y;
  return true;
}
