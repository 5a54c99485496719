#pragma once
// The heads-up display: health and level bars, the money counter, coin drops and the tutorials.
#include <array>
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace fl {
class Image;
class SceneObject;
class Text;
class UiRect;
}  // namespace fl

class MultiplierButton;
class UpgradeButton;

class UIManager : public fl::Component {
 public:
  // The boost buttons that the boost queries search.
  std::vector<MultiplierButton*> multiplierButtons;
  // The single instance of the game scene; cleared when it goes.
  static UIManager* scr;
  fl::SceneObject* enemyBar = nullptr;
  fl::Image* playerFill = nullptr;
  fl::Image* enemyFill = nullptr;
  fl::Image* levelProgrogressBar = nullptr;
  fl::Text* moneyText = nullptr;
  // The coins' destination; carries a pop-up animation.
  fl::UiRect* moneyIcon = nullptr;
  fl::SceneObject* tapToPunch = nullptr;
  fl::SceneObject* upgradePanel = nullptr;
  fl::SceneObject* tutorialUpgradePanel = nullptr;
  // The tutorial panel's buttons; the first is expected to sell Power.
  std::vector<UpgradeButton*> tutorialUpgradeButtons;

  // The magnitude suffixes of the money short form.
  static const std::array<std::string, 7> suffix;

  // The money short form: 1.5k, 123.46k, 2.5M, ... and the "e2" form past the suffixes.
  static std::string CurrencyToString(double valueToConvert);
  // The number with its English ordinal suffix (1st, 2nd, 11th); no suffix at 0 and below.
  static std::string AddOrdinal(int num);

  // Redraws the money counter.
  void UpdateMoneyText();
  // Pays `value` through five coins flying to the money icon.
  void DropMoney(float value);
  // Shows or hides the enemy's health bar (bound to controls).
  void SetBars(bool value);
  void ActivateMultipliers();
  void DeActivateMultipliers();

  int TutTouchCount() const { return tutTouchCount; }
  float OldPlayerPower() const { return oldPlayerPower; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void ControlTutorial();
  void HandleTutorial();
  void PopUpIcon(float value);
  void UpdateBars(float dt);

  float oldPlayerPower = 0.0f;
  int tutTouchCount = 0;
};
