/*
 * Works out a canvas's scale and rectangle from its mode, the screen, and the scaler or UiRect on
 * its object. UiRect caches depend on these, so creation, destruction, mode changes and enabling
 * or disabling all invalidate them.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiRect.h"

namespace fl {

Canvas::Canvas() { UiRect::InvalidateAll(); }
Canvas::~Canvas() { UiRect::InvalidateAll(); }

void Canvas::SetMode(RenderMode mode) {
  mode_ = mode;
  UiRect::InvalidateAll();
}

float Canvas::ScaleFactor() const {
  if (mode_ != RenderMode::ScreenOverlay) return 1.0f;
  const CanvasScaler* scaler = Owner().GetComponent<CanvasScaler>();
  if (!scaler || !scaler->Enabled()) return 1.0f;
  const ScreenInfo& s = GetScene().GetEngine().GetScreen();
  return scaler->ScaleFor(s.width, s.height);
}

Rect Canvas::CanvasRect() const {
  if (mode_ == RenderMode::ScreenOverlay) {
    const ScreenInfo& s = GetScene().GetEngine().GetScreen();
    const float scale = ScaleFactor();
    // A 1080 x 1920 screen at scale 1.5 gives a canvas of 720 x 1280 units.
    return Rect{0.0f, 0.0f, static_cast<float>(s.width) / scale, static_cast<float>(s.height) / scale};
  }
  Vec2 size{100.0f, 100.0f};
  Vec2 pivot{0.5f, 0.5f};
  if (const UiRect* r = Owner().GetComponent<UiRect>()) {
    size = glm::max(r->SizeDelta(), Vec2(0.0f));
    pivot = r->Pivot();
  }
  // Places the pivot at the object's origin: 100 x 100 with pivot 0.5, 0.5 starts at -50, -50.
  return Rect{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The scaler's enabled flag feeds cached rectangles; the canvas's own state changes too.
void Canvas::OnEnable() { UiRect::InvalidateAll(); }
void Canvas::OnDisable() { UiRect::InvalidateAll(); }

}  // namespace fl
