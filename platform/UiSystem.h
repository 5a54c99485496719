#pragma once
// The interface toolkit's per-frame work that the engine's frame calls.
namespace fl {

class Engine;

class UiSystem {
 public:
  // Delivers this frame's pointer down, up and click to the topmost interface element that
  // catches the pointer. Runs at the start of the update step.
  static void DispatchPointer(Engine& engine);
};

}  // namespace fl
