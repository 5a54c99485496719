#pragma once
// A filled interface rectangle: a colour, an optional sprite, a shape and a partial fill.
#include <string>

#include "platform/core/Math.h"
#include "platform/ui/UiElement.h"

namespace fl {

// Drawn over its UiRect. Fill amount and fill method say how much of it is shown (a loading
// bar, a cool-down ring); the shape and sprite name tell the renderer what to draw. It
// catches the pointer by default, whatever its colour or fill.
class Image : public UiElement {
 public:
  enum class FillMethod { None, Horizontal, Vertical, Radial360 };
  // Where the filled part starts. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
  // Radial360: 0 bottom, 1 right, 2 top, 3 left.
  enum class ShapeHint { Rectangle, RoundedRectangle, Circle };

  Image() : UiElement(true) {}

  fl::Color Color() const { return color_; }
  void SetColor(fl::Color c) { color_ = c; }
  // 0..1; values outside are clamped, a non-number counts as 0.
  float FillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  FillMethod Fill() const { return fillMethod_; }
  void SetFill(FillMethod method) { fillMethod_ = method; }
  int FillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin) { fillOrigin_ = origin; }
  // Radial fills run clockwise unless this is cleared.
  bool FillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool clockwise) { fillClockwise_ = clockwise; }

  ShapeHint Hint() const { return shape_; }
  // The radius, in canvas units, applies to RoundedRectangle.
  float CornerRadius() const { return cornerRadius_; }
  void SetShape(ShapeHint shape, float cornerRadius = 0.0f);
  // The sprite to draw; empty draws the plain colour.
  const std::string& Sprite() const { return sprite_; }
  void SetSprite(std::string name) { sprite_ = std::move(name); }

 private:
  fl::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
  float fillAmount_ = 1.0f;
  FillMethod fillMethod_ = FillMethod::None;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  ShapeHint shape_ = ShapeHint::Rectangle;
  float cornerRadius_ = 0.0f;
  std::string sprite_;
};

}  // namespace fl
