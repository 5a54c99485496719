/*
 * Converts a horizontal view angle into the vertical one the camera takes, at start and optionally
 * on every update.
 */
#include "world/FOVScaler.h"

#include <cmath>

#include "platform/render/Camera.h"

namespace {
constexpr float kDegrees = 57.29577951308232f;
}

float FOVScaler::VerticalFieldOfView(float aspect, float defaultFOV, float defaultAspect) {
  const float a = aspect > defaultAspect ? defaultAspect : aspect;
  // A screen without width (or a non-number) keeps the design's own shape.
  const float used = a > 0.0f ? a : defaultAspect;
  // The tangent of half the angle scales with the aspect: at 0.5625, 0.3248 / 0.5625 is 0.5774,
  // giving 30 degrees, doubled to 60.
  return 2.0f * std::atan(std::tan(defaultFOV / kDegrees / 2.0f) / used) * kDegrees;
}

void FOVScaler::FixFOVNormalCam() {
  if (!cam) return;
  cam->SetFieldOfView(VerticalFieldOfView(cam->Aspect(), defaultFOV, defaultAspect));
}

void FOVScaler::OnStart() {
  cam = fl::Camera::Main();
  if (!isVirtualCamera) FixFOVNormalCam();
}

void FOVScaler::OnUpdate() {
  if (updateInEditor && !isVirtualCamera) FixFOVNormalCam();
}
