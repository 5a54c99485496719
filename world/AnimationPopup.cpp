/*
 * Moves t along the scale curve each frame, forwards or backwards, and writes the curve value
 * times the stored own scale; both ways of starting apply the first value at once, without waiting
 * for a frame.
 */
#include "world/AnimationPopup.h"

#include "platform/core/Clock.h"
#include "platform/core/Transform.h"

fl::Curve AnimationPopup::BuiltInCurve() {
  return fl::Curve::FromPoints({{0.0f, 0.0f}, {0.5f, 1.1f}, {1.0f, 1.0f}});
}

void AnimationPopup::OnCreate() {
  tr = &GetTransform();
  // Must be read before the first ResetScale, which overwrites the transform's scale.
  currentScale = tr->LocalScale();
}

void AnimationPopup::SetCurve() {
  if (ownCurve) return;
  scaleCurve = BuiltInCurve();
}

void AnimationPopup::ResetScale() {
  fl::Transform& target = tr ? *tr : GetTransform();
  target.SetLocalScale(currentScale * scaleCurve.Evaluate(t));
}

void AnimationPopup::OnEnable() {
  SetCurve();
  reverse = false;
  t = 0.0f;
  startAnimation = true;
  ResetScale();
}

void AnimationPopup::StartPopup(bool reverseIt) {
  SetCurve();
  reverse = reverseIt;
  t = reverse ? scaleCurve.LastTime() : 0.0f;
  startAnimation = true;
  ResetScale();
}

void AnimationPopup::OnPostUpdate() { PopupAnimation(); }

void AnimationPopup::PopupAnimation() {
  if (!startAnimation) return;
  const float step = 4.0f * fl::Clock::Current().FrameTime();
  // The built-in curve ends at 1, so at four units a second a pop takes 0.25 s in either
  // direction.
  t += reverse ? -step : step;
  ResetScale();
  if (!reverse && t >= scaleCurve.LastTime()) startAnimation = false;
  if (reverse && t <= 0.0f) startAnimation = false;
}
