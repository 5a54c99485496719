#pragma once
// The size of the screen (window) in pixels and the part of it free of cut-outs.
#include "platform/core/Math.h"

namespace fl {

struct ScreenInfo {
  int width = 720;
  int height = 1280;
  Rect safeArea{0.0f, 0.0f, 720.0f, 1280.0f};  // pixels, origin bottom-left
  bool operator==(const ScreenInfo&) const = default;
};

class Screen {
 public:
  static int Width();
  static int Height();
  static Rect SafeArea();
  static const ScreenInfo& Info();
};

}  // namespace fl
