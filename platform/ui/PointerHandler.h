#pragma once
// Implemented by components that react to presses on the interface element they sit on
// (or on an element below them in the hierarchy).
#include "platform/ui/PointerEvent.h"

namespace fl {

// A component derives from both Component and PointerHandler. The pressed element's object
// and then its ancestors up to the canvas are searched for the first active component that
// is a PointerHandler; that one gets the press, the release, and the click when the release
// lands on the same control.
class PointerHandler {
 public:
  PointerHandler();
  PointerHandler(const PointerHandler&) = delete;
  PointerHandler& operator=(const PointerHandler&) = delete;
  virtual ~PointerHandler();

  virtual void OnPointerDown(const PointerEvent& event) {}
  virtual void OnPointerUp(const PointerEvent& event) {}
  virtual void OnPointerClick(const PointerEvent& event) {}
};

}  // namespace fl
