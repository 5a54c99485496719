#include "framework/ScreenEffectsScaler.h"

#include "combat/CameraShake.h"
#include "framework/PlayerSettings.h"
#include "platform/core/SceneObject.h"

namespace StandardAssets {

void ScreenEffectsScaler::OnStart() {
  if (!shake) shake = Owner().GetComponent<CameraShake>();
  if (!shake) return;
  playerHitShakeAmount_ = shake->playerHitShakeAmount;
  enemyHitShakeAmount_ = shake->enemyHitShakeAmount;
  ApplyIfChanged();
}

// The setting can change on the settings panel at any time; one compare a frame follows it.
void ScreenEffectsScaler::OnUpdate() { ApplyIfChanged(); }

void ScreenEffectsScaler::ApplyIfChanged() {
  if (!shake) return;
  const float factor = PlayerSettings::ShakeFactor();
  if (factor == applied_) return;
  applied_ = factor;
  shake->playerHitShakeAmount = playerHitShakeAmount_ * factor;
  shake->enemyHitShakeAmount = enemyHitShakeAmount_ * factor;
}

}  // namespace StandardAssets
