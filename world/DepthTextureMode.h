#pragma once
// Asks its camera for the depth texture and the depth-and-normals texture, on top of the
// texture modes already on.
#include "platform/core/Component.h"

class DepthTextureMode : public fl::Component {
 public:
  void OnCreate() override;
};
