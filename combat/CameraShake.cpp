/*
 * Throws the camera to random offsets around a saved local position until the shake's time is up,
 * then puts it back.
 */
#include "combat/CameraShake.h"

#include "platform/content/Random.h"
#include "platform/core/Clock.h"
#include "platform/core/SceneObject.h"

CameraShake* CameraShake::scr = nullptr;

void CameraShake::OnCreate() {
  scr = this;
  if (!camTransform) camTransform = &Owner();
}

void CameraShake::OnDestroy() {
  if (scr == this) scr = nullptr;
}

void CameraShake::StartShake(bool fromPlayer) {
  isShaking = true;
  elapsedDuration = 0.0f;
  shakeAmount = fromPlayer ? playerHitShakeAmount : enemyHitShakeAmount;
  if (camTransform) originalPos = camTransform->GetTransform().LocalPosition();
}

void CameraShake::OnUpdate() {
  if (!isShaking || !camTransform) return;
  fl::Transform& t = camTransform->GetTransform();
  // Offsets start from the saved position, not the last one, so they do not add up.
  t.SetLocalPosition(originalPos + shakeAmount * fl::Random::InsideUnitSphere());
  // decreaseFactor speeds up the clock, not the fading: at 2, a 0.1 s shake lasts 0.05 s.
  elapsedDuration += fl::Clock::Current().FrameTime() * decreaseFactor;
  if (elapsedDuration >= shakeDuration) {
    isShaking = false;
    elapsedDuration = 0.0f;
    t.SetLocalPosition(originalPos);
  }
}
