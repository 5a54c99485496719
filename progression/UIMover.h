#pragma once
// One coin of the coin layer: flies along a curve with a random middle point, on real time.
#include <memory>

#include "platform/content/Curve.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "progression/ArrivalEvent.h"

namespace fl {
class SceneObject;
}

class UIMover : public fl::Component {
 public:
  // The flight's elapsed fraction to the curve parameter.
  fl::Curve speedCurve;
  // A flight is under way.
  bool active = false;

  // Remembers the coin's own object.
  void Init();
  // Starts a flight of `duration` real seconds; a flight still under way is landed first, so
  // its arrival is not lost.
  void StartMove(fl::Vec3 start, fl::Vec3 end, float duration, std::shared_ptr<ArrivalEvent> onReached);
  // One frame of flight.
  void Move();

  // The coin's place in screen pixels (the coin layer's units).
  fl::Vec3 Position() const;
  void SetPosition(fl::Vec3 screen);
  fl::Vec3 Mid() const { return mid; }
  float T() const { return t; }

 private:
  fl::Vec3 GetRadomMid(fl::Vec3 start, fl::Vec3 end) const;
  void Land();

  fl::SceneObject* tr = nullptr;
  fl::Vec3 start{0.0f};
  fl::Vec3 end{0.0f};
  fl::Vec3 mid{0.0f};
  float duration = 0.0f;
  std::shared_ptr<ArrivalEvent> onReached;
  float r = 400.0f;
  float t = 0.0f;
};
