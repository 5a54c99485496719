/*
 * Limits drawing settings as they are stored: a fill of 1.7 becomes 1, a NaN or infinite corner
 * radius 0.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace fl {

void Image::SetFillAmount(float amount) {
  fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::SetShape(ShapeHint shape, float cornerRadius) {
  shape_ = shape;
  cornerRadius_ = std::isfinite(cornerRadius) ? std::max(0.0f, cornerRadius) : 0.0f;
}

}  // namespace fl
