#pragma once
// Lays its canvas out for a 720 x 1280 screen and scales it with the real screen by width on
// screens narrower than 0.6 (width over height) and by height on the others.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Canvas;
class CanvasScaler;
}  // namespace fl

class CanvasModifier : public fl::Component {
 public:
  static constexpr fl::Vec2 kReferenceResolution{720.0f, 1280.0f};

  // The match factor for a screen of this aspect ratio: 1 (height) when the ratio cut down to
  // one decimal is above 0.5, else 0 (width).
  static float MatchFor(float aspect);

  // Points the canvas at the main camera, then sets up the scaler.
  void Init();
  void SetCanvasScaling(fl::CanvasScaler& scaler);

  void OnCreate() override;
};
