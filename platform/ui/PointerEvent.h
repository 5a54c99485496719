#pragma once
// What an interface pointer callback is told about the pointer.
#include "platform/core/Math.h"

namespace fl {

struct PointerEvent {
  Vec2 position{0.0f};  // screen pixels, origin bottom-left, y up
};

}  // namespace fl
