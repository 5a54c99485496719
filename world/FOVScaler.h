#pragma once
// Keeps the 9:16 design's horizontal view on narrower screens and its vertical view on wider
// ones, so the fighters stay inside the sides of a tall phone and a tablet shows more around them.
#include "platform/core/Component.h"

namespace fl {
class Camera;
}

class FOVScaler : public fl::Component {
 public:
  // When set the camera is left alone (a virtual camera rig drives it).
  bool isVirtualCamera = false;
  // When set the correction is repeated every frame.
  bool updateInEditor = false;
  // The design's horizontal field of view in degrees: 60 degrees vertically at 9:16.
  float defaultFOV = 35.98339f;

  // The vertical field of view, in degrees, that keeps the design's view at this aspect ratio.
  static float VerticalFieldOfView(float aspect, float defaultFOV = 35.98339f, float defaultAspect = 0.5625f);

  // Sets the camera's vertical field of view for its aspect ratio.
  void FixFOVNormalCam();
  // Meant for a virtual camera rig; does nothing.
  void FixFOVVirtualCam() {}

  fl::Camera* Cam() const { return cam; }
  float DefaultAspect() const { return defaultAspect; }

  void OnStart() override;
  void OnUpdate() override;

 private:
  fl::Camera* cam = nullptr;
  float defaultAspect = 0.5625f;
};
