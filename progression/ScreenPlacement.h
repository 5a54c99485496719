#pragma once
// Reading and setting where an interface rectangle's centre is on the screen, in pixels.
#include "platform/core/Math.h"

namespace fl {
class UiRect;
}

namespace ScreenPlacement {

// The centre of the rectangle's laid-out area in screen pixels, at z = 0.
fl::Vec3 Center(const fl::UiRect& rect);
// Moves the rectangle (keeping its size and anchors) so that its centre is at `screen`.
void SetCenter(fl::UiRect& rect, fl::Vec3 screen);

}  // namespace ScreenPlacement
