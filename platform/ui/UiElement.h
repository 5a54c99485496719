#pragma once
// Base of the drawn interface elements (images and texts): whether the element catches the pointer.
#include "platform/core/Component.h"

namespace fl {

// An element needs a UiRect on its object for its place; elements without one are neither
// drawn nor hit. It draws and catches only while it is active, under an active Canvas.
class UiElement : public Component {
 public:
  explicit UiElement(bool catchesPointer) : catchesPointer_(catchesPointer) {}

  // A catching element takes presses over it and blocks everything drawn beneath it.
  bool CatchesPointer() const { return catchesPointer_; }
  void SetCatchesPointer(bool catches) { catchesPointer_ = catches; }

 private:
  bool catchesPointer_;
};

}  // namespace fl
