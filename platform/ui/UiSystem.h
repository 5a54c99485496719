#pragma once
// The interface toolkit's per-frame work: pointer dispatch, hit tests and the draw order.
#include <vector>

#include "platform/core/Math.h"

namespace fl {

class Canvas;
class Component;
class Engine;
class PointerHandler;
class Scene;
class SceneObject;
class UiElement;
class UiRect;

// Draw order: world-space canvases first, then overlay canvases; within each group by sort
// order, ties in hierarchy order (the current scene before the persistent one, depth first).
// Within a canvas, elements come depth first in hierarchy order, a parent before its
// children; later is on top. Only active elements with a UiRect, on active objects not being
// removed, under an active canvas, take part.
//
// World-space canvases take part in hit tests: an element's corners are projected through
// the main camera and the pointer tested against that quad (no hit when there is no main
// camera or a corner lies behind it).
class UiSystem {
 public:
  // One element to draw, with its canvas and rectangle.
  struct DrawItem {
    Canvas* canvas = nullptr;
    UiRect* rect = nullptr;
    UiElement* element = nullptr;
  };

  // Delivers this frame's pointer down, up and click. On the press, the topmost catching
  // element under the pointer is the target; it and then its ancestors up to its canvas are
  // searched for the first active PointerHandler, which gets OnPointerDown. On the release the
  // same handler gets OnPointerUp, then OnPointerClick when the topmost catching element under
  // the pointer leads to that same handler (the pressed element itself, or another part of the
  // same control). A catching element without a handler takes the press and does nothing, so
  // nothing beneath it is pressed. Runs at the start of the update step.
  static void DispatchPointer(Engine& engine);

  // The object of the topmost catching element at this screen position, or nullptr.
  static SceneObject* Raycast(Engine& engine, Vec2 screenPos);
  // The same, in the running engine.
  static SceneObject* Raycast(Vec2 screenPos);
  // The pointer is over a catching element now (for the game's own taps on the play field).
  static bool IsPointerOverUi();

  // Whether the drawn quad of the item contains the screen position (catching or not).
  static bool HitTest(const DrawItem& item, Vec2 screenPos);

  // Fills `out` (cleared first, storage reused) with the elements to draw, in draw order:
  // the canvases of one scene, or of the engine's current and persistent scenes together.
  static void CollectDrawOrder(Scene& scene, std::vector<DrawItem>& out);
  static void CollectDrawOrder(Engine& engine, std::vector<DrawItem>& out);

 private:
  friend class PointerHandler;
  // Drops the press in progress when its handler is being destroyed.
  static void Forget(const PointerHandler* handler);
};

}  // namespace fl
