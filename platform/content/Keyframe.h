#pragma once

namespace fl {

// One key of a curve: a time, the value there and the slopes arriving and leaving.
struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

}  // namespace fl
