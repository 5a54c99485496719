#pragma once
// Surface look of a drawn shape.
#include "platform/core/Math.h"

namespace fl {

struct Material {
  Color baseColor{0.8f, 0.8f, 0.8f, 1.0f};
  Color emissive{0.0f, 0.0f, 0.0f, 0.0f};  // added to the lit colour; alpha unused
  float smoothness = 0.3f;                 // 0 matte .. 1 glossy highlight
  bool useVertexColors = false;
  bool unlit = false;
};

}  // namespace fl
