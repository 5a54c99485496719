#pragma once
// A struck body part lights up for a few frames, so a landed strike reads even when small.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class SceneObject;
class Shape;
}  // namespace fl

// Sits on a fighter's object. Presentation only: it changes how parts are drawn, nothing else.
class HitFlash : public fl::Component {
 public:
  static constexpr int kFrames = 3;
  static constexpr fl::Color kGlow{0.9f, 0.85f, 0.75f, 0.0f};

  // Lights up the parts on the bone of `bones` (a skeleton's root, then its bones) nearest
  // `worldPoint`; an earlier flash still lit ends first.
  void Flash(const std::vector<fl::SceneObject*>& bones, fl::Vec3 worldPoint) {
    Flash(bones, glm::dvec3(worldPoint));
  }
  // The same for a point given in double; the nearest part is found in double, exact far out.
  void Flash(const std::vector<fl::SceneObject*>& bones, const glm::dvec3& worldPoint);
  // Frames left in the current flash (0: none).
  int FramesLeft() const { return left_; }

  void OnUpdate() override;
  void OnDisable() override;

 private:
  void Restore();

  struct Lit {
    fl::Shape* shape;
    fl::Color emissive;
  };
  std::vector<Lit> lit_;
  int left_ = 0;
};
