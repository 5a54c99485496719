/*
 * Finds a rectangle's centre in screen pixels and moves it there by shifting the anchored
 * position.
 */
#include "progression/ScreenPlacement.h"

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace ScreenPlacement {

fl::Vec3 Center(const fl::UiRect& rect) {
  const fl::Rect r = rect.ScreenRect();
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0.0f};
}

void SetCenter(fl::UiRect& rect, fl::Vec3 screen) {
  const fl::Canvas* canvas = rect.OwningCanvas();
  float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  // The pixel distance is divided by this scale, so at scale 2 a 30 pixel move shifts the anchored
  // position by 15.
  if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
  const fl::Vec3 now = Center(rect);
  const fl::Vec2 delta{(screen.x - now.x) / scale, (screen.y - now.y) / scale};
  if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
  rect.SetAnchoredPosition(rect.AnchoredPosition() + delta);
}

}  // namespace ScreenPlacement
