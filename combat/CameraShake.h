#pragma once
// Jolts a camera object for a moment when a hit lands, harder for an enemy's punch.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class SceneObject;
}

class CameraShake : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static CameraShake* scr;
  // The object that is shaken; its own object when left empty.
  fl::SceneObject* camTransform = nullptr;
  float shakeDuration = 0.1f;
  float playerHitShakeAmount = 0.05f;
  float enemyHitShakeAmount = 0.1f;
  float decreaseFactor = 1.0f;

  // Starts (or restarts) a shake: the player's strike landed when `fromPlayer`, else an enemy's punch.
  void StartShake(bool fromPlayer);
  bool IsShaking() const { return isShaking; }
  float ShakeAmount() const { return shakeAmount; }
  fl::Vec3 OriginalPos() const { return originalPos; }

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  float elapsedDuration = 0.0f;
  fl::Vec3 originalPos{0.0f};
  bool isShaking = false;
  float shakeAmount = 0.0f;
};
