#pragma once
// Input polling for game code: what happened to the pointer and the keys this frame.
#include <string>

#include "platform/core/InputFrame.h"

namespace fl {

class Input {
 public:
  static bool PointerWentDown();
  static bool PointerWentUp();
  static bool PointerHeld();
  static Vec2 PointerPosition();
  static bool KeyWentDown(Key key);
  static const std::string& TextTyped();
  static const InputFrame& Frame();
};

}  // namespace fl
