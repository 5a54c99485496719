#pragma once
// What the player did during one frame, as the backend reports it.
#include <string>
#include <vector>

#include "platform/core/Key.h"
#include "platform/core/Math.h"

namespace fl {

struct InputFrame {
  bool pointerDown = false;    // the primary pointer (first touch or left button) went down
  bool pointerUp = false;      // it went up
  bool pointerHeld = false;    // it is down now
  Vec2 pointerPosition{0.0f};  // screen pixels, origin bottom-left, y up
  std::vector<Key> keysDown;   // keys that went down this frame
  std::string text;            // text typed this frame (UTF-8)
  bool focused = true;         // the window has input focus

  void ClearEdges() {
    pointerDown = pointerUp = false;
    keysDown.clear();
    text.clear();
  }
};

}  // namespace fl
