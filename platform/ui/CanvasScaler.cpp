/*
 * Keeps the scaling settings and turns a screen size into pixels per canvas unit. Each setter
 * invalidates the cached UiRect rectangles, since they were computed with the old scale.
 */
#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/UiRect.h"

namespace fl {

CanvasScaler::CanvasScaler() { UiRect::InvalidateAll(); }
CanvasScaler::~CanvasScaler() { UiRect::InvalidateAll(); }

void CanvasScaler::SetMode(ScaleMode mode) {
  mode_ = mode;
  UiRect::InvalidateAll();
}

void CanvasScaler::SetMatchMode(ScreenMatchMode mode) {
  matchMode_ = mode;
  UiRect::InvalidateAll();
}

void CanvasScaler::SetReferenceResolution(Vec2 size) {
  reference_ = size;
  UiRect::InvalidateAll();
}

void CanvasScaler::SetMatchFactor(float match) {
  // NaN would pass through clamp unchanged, so non-finite input becomes 0, which follows the
  // width.
  match_ = std::isfinite(match) ? std::clamp(match, 0.0f, 1.0f) : 0.0f;
  UiRect::InvalidateAll();
}

void CanvasScaler::SetConstantScale(float scale) {
  constantScale_ = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
  UiRect::InvalidateAll();
}

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight) const {
  if (mode_ == ScaleMode::ConstantPixelSize) return constantScale_;
  // The negated comparisons also reject a NaN reference size, which x <= 0 would let through.
  if (screenWidth <= 0 || screenHeight <= 0 || !(reference_.x > 0.0f) || !(reference_.y > 0.0f)) return 1.0f;
  const float byWidth = std::log2(static_cast<float>(screenWidth) / reference_.x);
  const float byHeight = std::log2(static_cast<float>(screenHeight) / reference_.y);
  // Blending logarithms lets opposite changes cancel: twice the reference width and half its
  // height at match 0.5 give 2^0 = 1, where a plain average of the ratios gives 1.25.
  return std::exp2(byWidth + (byHeight - byWidth) * match_);
}

// Cached rectangles do not watch the enabled flag, so a change of it is announced here.
void CanvasScaler::OnEnable() { UiRect::InvalidateAll(); }
void CanvasScaler::OnDisable() { UiRect::InvalidateAll(); }

}  // namespace fl
