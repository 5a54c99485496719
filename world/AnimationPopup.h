#pragma once
// Pops its object in, from nothing through a slight overshoot to its own size, each time the
// object is shown; can also play the pop backwards.
#include "platform/content/Curve.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Transform;
}

class AnimationPopup : public fl::Component {
 public:
  fl::Transform* tr = nullptr;
  bool reverse = false;
  // The object's own scale, taken on creation.
  fl::Vec3 currentScale{1.0f};
  bool startAnimation = false;
  float t = 0.0f;
  // When false the curve is replaced by the built-in pop each time an animation starts.
  bool ownCurve = false;
  fl::Curve scaleCurve;

  // The built-in pop: 0 at time 0, 1.1 at 0.5, 1 at 1, with smooth tangents.
  static fl::Curve BuiltInCurve();

  // Restarts the pop, forwards from nothing or backwards from full size.
  void StartPopup(bool reverse);
  void SetCurve();
  void ResetScale();
  void PopupAnimation();

  void OnCreate() override;
  void OnEnable() override;
  void OnPostUpdate() override;
};
