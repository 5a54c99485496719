/*
 * Animates a button's scale from pointer events and runs its onClick actions. The pointer handlers
 * choose the direction, and OnPostUpdate moves the scale that way until the rest size is reached
 * again. Fire runs from the press or from the click, depending on callOnHold.
 */
#include "framework/ButtonClick.h"

#include <glm/geometric.hpp>

#include "framework/SA.h"
#include "platform/core/Clock.h"
#include "platform/core/Transform.h"
#include "world/EventSounds.h"

namespace StandardAssets {

namespace {

fl::Vec3 MoveTowards(fl::Vec3 from, fl::Vec3 to, float maxStep) {
  const fl::Vec3 d = to - from;
  // Landing exactly on the target avoids overshoot, and equal points never reach the division by
  // length.
  const float length = glm::length(d);
  if (length <= maxStep || length == 0.0f) return to;
  return from + d / length * maxStep;
}

}  // namespace

fl::Transform& ButtonClick::Node() {
  if (!tr) tr = &GetTransform();
  return *tr;
}

void ButtonClick::OnEnable() { firstDown = false; }

void ButtonClick::OnStart() { tr = &GetTransform(); }

void ButtonClick::OnPointerDown(const fl::PointerEvent&) {
  // The rest scale is taken on the first press after enabling; a press during the animation would
  // otherwise record a shrunken size as rest.
  if (!firstDown) {
    currentScale = Node().LocalScale();
    firstDown = true;
  }
  startAnimate = true;
  animateUp = false;
  if (callOnHold) Fire();
}

void ButtonClick::OnPointerUp(const fl::PointerEvent&) { animateUp = true; }

void ButtonClick::OnPointerClick(const fl::PointerEvent&) {
  if (!callOnHold) Fire();
}

void ButtonClick::Fire() {
  if (singleClick && _clickedOnce) return;
  // Set before the actions run, so an action that triggers the button again cannot fire it twice.
  if (singleClick) _clickedOnce = true;
  // A copy, so an action that changes the list cannot break the walk.
  const auto actions = onClick;
  for (const auto& action : actions)
    if (action) action();
  SA::PlayHaptic(SA::HapticTypes::LightImpact);
  EventSounds::Play(EventSounds::Event::button);
}

void ButtonClick::OnPostUpdate() {
  if (!startAnimate) return;
  fl::Transform& node = Node();
  const fl::Vec3 target = animateUp ? currentScale : currentScale * kPressedScale;
  // The step limits the length of the whole vector: from 1 to 0.875 on three axes is about 0.217,
  // or some 0.07 seconds.
  const float step = kScaleSpeed * fl::Clock::Current().RealFrameTime();
  const fl::Vec3 scale = MoveTowards(node.LocalScale(), target, step);
  node.SetLocalScale(scale);
  if (animateUp) {
    const fl::Vec3 d = scale - currentScale;
    if (glm::dot(d, d) < 1e-10f) {
      startAnimate = false;
      animateUp = false;
    }
  }
}

}  // namespace StandardAssets
