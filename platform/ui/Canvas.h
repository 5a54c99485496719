#pragma once
// The root of a piece of interface: where its elements are drawn and how they scale.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

class Camera;

// An overlay canvas covers the whole screen; its rectangle in canvas units is the screen
// size divided by ScaleFactor(), with the origin at the bottom-left corner. A world-space
// canvas is a flat rectangle in the scene at its object's transform: its size and pivot come
// from a UiRect on the same object (size delta in local units of the object; 100 x 100
// centred without one), and it is not scaled by a CanvasScaler. Canvases nested under
// another canvas are canvases of their own.
class Canvas : public Component {
 public:
  enum class RenderMode { ScreenOverlay, WorldSpace };

  Canvas();
  ~Canvas() override;

  RenderMode Mode() const { return mode_; }
  void SetMode(RenderMode mode);
  // Higher is drawn later (on top). World-space canvases are drawn before overlay ones.
  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }
  // The camera a world-space canvas is seen through, for the renderer; not owned, and the
  // owner of the camera clears it before removing the camera. Pointer hits on world-space
  // canvases use the main camera.
  Camera* WorldCamera() const { return camera_; }
  void SetWorldCamera(Camera* camera) { camera_ = camera; }

  // Screen pixels per canvas unit: the CanvasScaler's factor for an overlay canvas whose
  // object has an enabled scaler, otherwise 1.
  float ScaleFactor() const;
  // The canvas's own rectangle in canvas units (see above).
  Rect CanvasRect() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode mode_ = RenderMode::ScreenOverlay;
  int sortOrder_ = 0;
  Camera* camera_ = nullptr;
};

}  // namespace fl
