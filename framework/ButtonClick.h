#pragma once
// The framework's button: shrinks while pressed, fires its actions on click (or on press),
// optionally only once, with a light haptic on every activation.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/PointerHandler.h"

namespace fl {
class Transform;
}

namespace StandardAssets {

class ButtonClick : public fl::Component, public fl::PointerHandler {
 public:
  // Scale of the pressed button relative to its rest scale.
  static constexpr float kPressedScale = 0.875f;
  // Scale units per second of real time.
  static constexpr float kScaleSpeed = 3.0f;

  // Fires at most once in the button's lifetime.
  bool singleClick = false;
  // Fires on press instead of on click.
  bool callOnHold = false;
  // What the button does, in order.
  std::vector<std::function<void()>> onClick;

  bool _clickedOnce = false;
  bool startAnimate = false;
  bool animateUp = false;
  fl::Transform* tr = nullptr;
  fl::Vec3 currentScale{1.0f};
  bool firstDown = false;

  void OnEnable() override;
  void OnStart() override;
  void OnPostUpdate() override;

  void OnPointerDown(const fl::PointerEvent& event) override;
  void OnPointerUp(const fl::PointerEvent& event) override;
  void OnPointerClick(const fl::PointerEvent& event) override;

 private:
  void Fire();
  fl::Transform& Node();
};

}  // namespace StandardAssets
