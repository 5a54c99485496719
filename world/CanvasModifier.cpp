/*
 * Sets up the owner's canvas once, on creation: the main camera first, then the scaler if the
 * object has one.
 */
#include "world/CanvasModifier.h"

#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"

float CanvasModifier::MatchFor(float aspect) {
  // A 720 x 1280 screen has 0.5625, cut to 0.5, which is not above 0.5 and gives 0; 0.625 becomes
  // 0.6 and gives 1.
  const float r = std::floor(aspect * 10.0f) / 10.0f;
  return r > 0.5f ? 1.0f : 0.0f;
}

void CanvasModifier::OnCreate() { Init(); }

void CanvasModifier::Init() {
  if (auto* canvas = Owner().GetComponent<fl::Canvas>()) canvas->SetWorldCamera(fl::Camera::Main());
  auto* scaler = Owner().GetComponent<fl::CanvasScaler>();
  if (!scaler) return;
  SetCanvasScaling(*scaler);
}

void CanvasModifier::SetCanvasScaling(fl::CanvasScaler& scaler) {
  scaler.SetMode(fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetMatchMode(fl::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  scaler.SetReferenceResolution(kReferenceResolution);
  // Without a main camera the scaler keeps its match factor.
  if (fl::Camera* cam = fl::Camera::Main()) scaler.SetMatchFactor(MatchFor(cam->Aspect()));
}
