/*
 * Gets the curve point by three nested linear blends with one clamped factor.
 */
#include "progression/CurveManager.h"

#include <algorithm>

fl::Vec3 CurveManager::Curve(fl::Vec3 a, fl::Vec3 b, fl::Vec3 c, float t) {
  const float s = std::clamp(t, 0.0f, 1.0f);
  const fl::Vec3 p = a + (b - a) * s;
  const fl::Vec3 q = b + (c - b) * s;
  return p + (q - p) * s;
}
