#pragma once
// A boost button: a rewarded ad starts a timed multiplier, then the button cools down.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "progression/MultiplierButtonType.h"

namespace fl {
class Image;
class SceneObject;
class Text;
class UiRect;
}  // namespace fl

class MultiplierButton : public fl::Component {
 public:
  // One timer display of the button.
  struct Timer {
    fl::SceneObject* timerObject = nullptr;
    fl::UiRect* timerPos = nullptr;
    fl::Text* text = nullptr;
    fl::Image* fill = nullptr;
    bool useThis = false;
    bool reUseTimer = false;
  };

  MultiplierButtonType multiplierButtonType = MultiplierButtonType::none;
  float multiplyValue = 2.0f;
  float effectDuration = 10.0f;
  float coolDownDuration = 5.0f;
  fl::SceneObject* activeBack = nullptr;
  fl::SceneObject* deactiveBack = nullptr;
  // The anchor the running timer glides to.
  fl::UiRect* timerPos = nullptr;
  std::vector<Timer> timers;

  // The factor of the first listed button of this type (xCash or xPower), else 0.
  static float GetMultiplyValue(MultiplierButtonType type);
  // Whether the first listed button of this type has its boost on; false when none.
  static bool GetStatus(MultiplierButtonType type);

  // The button's click: asks for the rewarded ad whose reward is CheckBoost.
  void Multiply();
  // The ad's reward: starts the boost when the button is ready.
  void CheckBoost();
  // Unlimited mode: the boost stays on and no timer runs.
  void SetUnlimited(bool value);

  bool IsBoostActive() const { return isBoostActive; }
  bool IsInCoolDown() const { return isInCoolDown; }
  bool IsUnlimitedActive() const { return isUnlimitedActive; }
  float ActiveTime() const { return activeTime; }
  const Timer& CurTimer() const { return curTimer; }
  const Timer& ReUseTimer() const { return reUseTimer; }

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void ActivateBoost();
  void DeactivateBoost();
  void ShowTimer(Timer& timer);
  void HideTimer(Timer& timer);
  // Counts one phase; true when it has run its full duration.
  bool StepTimer(Timer& timer, float duration, float dt);

  Timer curTimer;
  Timer reUseTimer;
  bool isBoostActive = false;
  bool isUnlimitedActive = false;
  bool isInCoolDown = false;
  float activeTime = 0.0f;
  std::function<void()> newAction;
};
