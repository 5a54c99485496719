#pragma once
// Base of the text effects drawn as offset copies of a Text's glyphs on the same object.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {

// The effect shows while the component is enabled (its own enabled flag).
class TextEffect : public Component {
 public:
  // Offset of the copies in canvas units, x right and y up.
  Vec2 EffectDistance() const { return distance_; }
  void SetEffectDistance(Vec2 d) { distance_ = d; }
  fl::Color EffectColor() const { return color_; }
  void SetEffectColor(fl::Color c) { color_ = c; }

 private:
  Vec2 distance_{1.0f, -1.0f};
  fl::Color color_{0.0f, 0.0f, 0.0f, 0.5f};
};

}  // namespace fl
