#pragma once
// The coin flights' curve function.
#include "platform/core/Math.h"

class CurveManager {
 public:
  // The quadratic Bezier through a, b, c at t clamped to [0, 1].
  static fl::Vec3 Curve(fl::Vec3 a, fl::Vec3 b, fl::Vec3 c, float t);
};
