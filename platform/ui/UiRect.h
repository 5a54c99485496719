#pragma once
// Rectangle placement of an interface element inside its parent's rectangle.
#include <array>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

class Canvas;

// The parent rectangle is the nearest ancestor's UiRect, or the canvas when the nearest
// ancestor with either carries a Canvas. Anchors are fractions of the parent rectangle; the
// offsets move this rectangle's lower-left corner from the lower-left anchor point and its
// upper-right corner from the upper-right anchor point, in canvas units. The pivot (fractions
// of this rectangle) is the point the anchored position places and the object's transform
// scales and rotates about. The object's transform position plays no part: placement comes
// from anchors and offsets only. On the object that carries the Canvas the rectangle is the
// canvas's own.
//
// Rectangles are resolved on demand and cached; any change to a rectangle, canvas, scaler,
// the screen size or a transform above the element makes the cache stale.
class UiRect : public Component {
 public:
  UiRect();
  ~UiRect() override;

  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  // Keeps the offsets (the rectangle moves with its anchors).
  void SetAnchorMin(Vec2 a);
  void SetAnchorMax(Vec2 a);
  void SetAnchors(Vec2 min, Vec2 max);
  Vec2 OffsetMin() const { return offsetMin_; }
  Vec2 OffsetMax() const { return offsetMax_; }
  void SetOffsetMin(Vec2 o);
  void SetOffsetMax(Vec2 o);
  void SetOffsets(Vec2 min, Vec2 max);
  Vec2 Pivot() const { return pivot_; }
  // Keeps the offsets (the rectangle stays where it is).
  void SetPivot(Vec2 p);

  // The pivot's place relative to the anchor reference point (the anchors blended by the
  // pivot): offsetMin + sizeDelta * pivot. Setting it keeps the size delta.
  Vec2 AnchoredPosition() const { return offsetMin_ + (offsetMax_ - offsetMin_) * pivot_; }
  void SetAnchoredPosition(Vec2 p);
  // How much bigger the rectangle is than the span between its anchors: offsetMax - offsetMin.
  // Setting it keeps the anchored position (the rectangle grows about its pivot).
  Vec2 SizeDelta() const { return offsetMax_ - offsetMin_; }
  void SetSizeDelta(Vec2 s);

  // The laid-out rectangle in canvas units (sizes below zero count as zero); the object's
  // transform scale and rotation are not applied.
  Rect CanvasRect() const;
  // The laid-out rectangle in screen pixels. For a world-space canvas, the bounding box of its
  // corners projected through the main camera (empty when there is none or a corner is
  // behind it).
  Rect ScreenRect() const;
  // Canvas units of the laid-out rectangle to canvas units of the drawn one: the transforms'
  // local scale and z rotation, about each pivot, of this object and of every UiRect above it.
  const glm::mat3& CanvasMatrix() const;
  // The drawn corners, lower-left, lower-right, upper-right, upper-left, in canvas units.
  std::array<Vec2, 4> CanvasCorners() const;
  // The drawn corners in screen pixels (world-space canvases: through the main camera; all at
  // the origin when there is none).
  std::array<Vec2, 4> ScreenCorners() const;
  // The drawn corners in the world: a world-space canvas places them with its object's
  // transform; on an overlay canvas these are the screen corners at z = 0.
  std::array<Vec3, 4> WorldCorners() const;
  // The canvas this element is on, or nullptr when no ancestor carries one.
  Canvas* OwningCanvas() const;

  // Marks every cached rectangle stale (called by every setter that changes layout).
  static void InvalidateAll();

 private:
  void Resolve() const;

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 offsetMin_{-50.0f, -50.0f};
  Vec2 offsetMax_{50.0f, 50.0f};
  Vec2 pivot_{0.5f, 0.5f};

  struct Cache {
    std::uint64_t epoch = 0;
    unsigned transformVersion = 0;
    int screenWidth = -1;
    int screenHeight = -1;
    Canvas* canvas = nullptr;
    Rect rect;
    glm::mat3 matrix{1.0f};
  };
  mutable Cache cache_;
};

}  // namespace fl
