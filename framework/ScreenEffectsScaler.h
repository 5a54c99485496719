#pragma once
// Scales the camera shake's authored amounts by the player's screen-effects setting: all of
// it at full, half at reduced, none at off.
#include "platform/core/Component.h"

class CameraShake;

namespace StandardAssets {

class ScreenEffectsScaler : public fl::Component {
 public:
  // The shake to scale; the one on this object when left empty.
  CameraShake* shake = nullptr;

  // The factor applied now.
  float AppliedFactor() const { return applied_; }

  void OnStart() override;
  void OnUpdate() override;

 private:
  void ApplyIfChanged();

  float playerHitShakeAmount_ = 0.0f;
  float enemyHitShakeAmount_ = 0.0f;
  float applied_ = -1.0f;
};

}  // namespace StandardAssets
