#pragma once
// The game scene's manager: the upgrade buttons' registry, the haptic rate gate and the
// builders of the level events.
#include <string>
#include <vector>

#include "platform/core/Component.h"

class UpgradeButton;

class GameManager : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static GameManager* instance;
  // The haptic gate: true means the next haptic pulse may play. Kept across scene loads.
  static bool canPlayHaptic;
  // The upgrade buttons of the scene, one per upgrade type; the registry of upgrade values.
  std::vector<UpgradeButton*> upgradeButtons;

  // Level start and end events with their parameters.
  void EventLevelStart();
  void EventLevelEnd(bool win);
  // Event builders that nothing in the game calls.
  void EventTutorial(std::string step);
  void EventCustomExample();

  // Reopens the haptic gate after 0.1 s of game time.
  void CheckHaptic();
  // Has no effect.
  void AddMoney(int value);

  float HapticTime() const { return hapticTime; }

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  float hapticTime = 0.0f;
};
