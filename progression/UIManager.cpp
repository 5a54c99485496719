/*
 * Eases the health and level bars, redraws the money counter and advances the tutorial once per
 * frame. A reward enters through DropMoney, which splits it into five flights on UIMoveManager;
 * each landing comes back through a shared event to PopUpIcon, where the money is credited. The
 * tutorial has a tapping stage and an upgrade stage, and their completion flags live in the save
 * record. ControlTutorial has to run before the first HandleTutorial, because it sets the panels'
 * visibility and the power baseline that the second stage compares with.
 */
#include "progression/UIManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/GamePause.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/TapInput.h"
#include "platform/core/Clock.h"
#include "platform/core/Input.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "progression/ArrivalEvent.h"
#include "progression/GlobalSettings.h"
#include "progression/MultiplierButton.h"
#include "progression/ScreenPlacement.h"
#include "progression/UIMoveManager.h"
#include "progression/UpgradeButton.h"
#include "world/CustomPopUp.h"
#include "world/EventSounds.h"

using StandardAssets::SA;
using StandardAssets::TapInput;

UIManager* UIManager::scr = nullptr;
const std::array<std::string, 7> UIManager::suffix{"", "k", "M", "G", "T", "P", "E"};

namespace {

// "0.##": at most two decimals, trailing zeros and a bare point dropped.
std::string UpToTwoDecimals(double x) {
  // Infinity and NaN print without a point, so they skip the trimming below.
  std::string s = fmt::format("{:.2f}", x);
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0", so the sign is
  // dropped here.
  if (s == "-0") s = "0";
  return s;
}

// "e2": two decimals, a lower-case e, the exponent's sign and at least three digits.
std::string ScientificTwoDecimals(double v) {
  std::string s = fmt::format("{:.2e}", v);
  const std::size_t e = s.find('e');
  if (e == std::string::npos || e + 2 > s.size()) return s;
  // Skips the 'e' and the sign: "1.50e+21" leaves "21", which is padded to "021" and gives
  // "1.50e+021".
  std::string digits = s.substr(e + 2);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return s.substr(0, e + 2) + digits;
}

// Moves the fill by a share of the remaining gap. At rate 5 a 0.1 s frame closes half of it; from
// 0.2 s on the clamp puts the fill on the target instead of past it.
float Ease(float fill, float target, float dt, float rate) {
  return fill + (target - fill) * std::clamp(dt * rate, 0.0f, 1.0f);
}

void Show(fl::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

bool Shown(const fl::SceneObject* object) { return object && object->ActiveSelf(); }

}  // namespace

std::string UIManager::CurrencyToString(double valueToConvert) {
  double x = valueToConvert;
  std::size_t i = 0;
  // Each division by 1000 moves one suffix on: 1500 becomes 1.5 with i = 1, so "1.5k". Negative
  // values and NaN never enter the loop and get no suffix.
  while (x >= 1000.0) {
    x /= 1000.0;
    ++i;
    // The seventh division runs past "E", so the undivided input is formatted instead: 2e21 gives
    // "2.00e+021".
    if (i == suffix.size()) return ScientificTwoDecimals(valueToConvert);
  }
  std::string s = UpToTwoDecimals(x);
  std::replace(s.begin(), s.end(), ',', '.');
  return s + suffix[i];
}

std::string UIManager::AddOrdinal(int num) {
  if (num <= 0) return std::to_string(num);
  const std::string n = std::to_string(num);
  // 11, 12 and 13 are tested on the last two digits before the last digit decides, so 112 gives
  // "112th" while 121 gives "121st".
  switch (num % 100) {
    case 11:
    case 12:
    case 13:
      return n + "th";
    default:
      break;
  }
  switch (num % 10) {
    case 1:
      return n + "st";
    case 2:
      return n + "nd";
    case 3:
      return n + "rd";
    default:
      return n + "th";
  }
}

void UIManager::OnCreate() { scr = this; }

void UIManager::OnDestroy() {
  // Clears the pointer only while it is still this object, so an instance that registered later
  // stays reachable.
  if (scr == this) scr = nullptr;
}

void UIManager::OnStart() { ControlTutorial(); }

void UIManager::OnUpdate() {
  UpdateBars(fl::Clock::Current().FrameTime());
  UpdateMoneyText();
  HandleTutorial();
}

void UIManager::UpdateBars(float dt) {
  if (levelProgrogressBar && GlobalSettings::scr && SA::SaveData) {
    // The target is the progress within the current level: an enemy index of 23 with 20 previous
    // and a count of 5 gives 0.6.
    const int previous = GlobalSettings::scr->GetPreviousMaxEnemyNumber();
    const int count = GlobalSettings::scr->GetMaxEnemyNumber();
    // A level without enemies would divide by zero; its bar simply shows full.
    const float target = count > 0
                             ? static_cast<float>(static_cast<double>(SA::SaveData->enemyIndex) - previous) /
                                   static_cast<float>(count)
                             : 1.0f;
    levelProgrogressBar->SetFillAmount(Ease(levelProgrogressBar->FillAmount(), target, dt, 5.0f));
  }
  if (playerFill && PlayerController::scr) {
    const PlayerController& player = *PlayerController::scr;
    // A maximum of zero shows an empty bar instead of dividing by zero.
    const float target =
        player.GetMaxHealth() != 0.0f ? player.GetCurrentHealth() / player.GetMaxHealth() : 0.0f;
    playerFill->SetFillAmount(Ease(playerFill->FillAmount(), target, dt, 8.0f));
  }
  if (enemyFill && EnemyManager::scr) {
    // Without a current enemy the bar keeps its last fill.
    if (const EnemyController* enemy = EnemyManager::scr->CurrentEnemy()) {
      const float target =
          enemy->GetMaxHealth() != 0.0f ? enemy->GetCurrentHealth() / enemy->GetMaxHealth() : 0.0f;
      enemyFill->SetFillAmount(Ease(enemyFill->FillAmount(), target, dt, 8.0f));
    }
  }
}

void UIManager::UpdateMoneyText() {
  if (!moneyText) return;
  const float m = GlobalSettings::scr ? GlobalSettings::scr->GetPlayerMoney()
                                      : (SA::SaveData ? SA::SaveData->money : 0.0f);
  // Exactly 1000 is still written in full as "1000"; the short form starts above it, so 1500 shows
  // "1.5k".
  if (m > 1000.0f) {
    moneyText->SetString(CurrencyToString(static_cast<double>(m)));
    return;
  }
  // Halves go to the even neighbour; adding 0 turns a rounded -0 into 0.
  moneyText->SetString(fmt::format("{:.0f}", std::nearbyint(static_cast<double>(m)) + 0.0));
}

// A value of 100 becomes five shares of 20. The coins leave 0.1 s apart and fly for 0.5 s, so the
// last one is due about 0.9 s after the call.
void UIManager::DropMoney(float value) {
  const float share = value / 5.0f;
  auto event = std::make_shared<ArrivalEvent>();
  // Each coin of the reward sounds a step higher than the one before it.
  auto arrived = std::make_shared<int>(0);
  // The five flights share this one listener and its counter, which the shared pointers keep alive
  // until the last arrival. The manager is looked up again on landing because it may be gone by
  // then.
  event->AddListener([share, arrived] {
    EventSounds::Play(EventSounds::Event::coin, (*arrived)++);
    if (UIManager::scr) UIManager::scr->PopUpIcon(share);
  });
  UIMoveManager* layer = UIMoveManager::scr;
  if (!layer || !layer->Owner().ActiveInHierarchy() || !moneyIcon) {
    // No coins can fly: the whole reward is paid at once rather than lost.
    EventSounds::Play(EventSounds::Event::coin);
    PopUpIcon(value);
    return;
  }
  const EnemyController* enemy = EnemyManager::scr ? EnemyManager::scr->CurrentEnemy() : nullptr;
  const fl::Camera* camera = fl::Camera::Main();
  const fl::Vec3 end = ScreenPlacement::Center(*moneyIcon);
  for (int i = 0; i < 5; ++i) {
    // With no enemy or no camera the coins start on the icon itself; they still fly and pay their
    // shares.
    fl::Vec3 start = end;
    if (enemy && camera) start = camera->WorldToScreen(enemy->GetTransform().Position());
    layer->StartMove(start, end, 0.5f, static_cast<float>(i) / 10.0f, event);
  }
}

// The money is credited even when there is no icon or no pop-up to animate.
void UIManager::PopUpIcon(float value) {
  if (moneyIcon)
    if (auto* popUp = moneyIcon->Owner().GetComponent<CustomPopUp>()) popUp->StartPopUP();
  if (GlobalSettings::scr) GlobalSettings::scr->UpdateMoney(value);
}

void UIManager::SetBars(bool value) { Show(enemyBar, value); }

void UIManager::ActivateMultipliers() {
  for (MultiplierButton* button : multiplierButtons)
    if (button) button->SetUnlimited(true);
}

void UIManager::DeActivateMultipliers() {
  for (MultiplierButton* button : multiplierButtons)
    if (button) button->SetUnlimited(false);
}

void UIManager::ControlTutorial() {
  const bool tapDone = SA::SaveData && SA::SaveData->tapTutCompleted;
  const bool upgradeDone = SA::SaveData && SA::SaveData->upgradeTutCompleted;
  Show(tapToPunch, !tapDone);
  Show(upgradePanel, upgradeDone);
  for (MultiplierButton* button : multiplierButtons)
    if (button) button->Owner().SetActive(upgradeDone);
  // Baseline for the upgrade stage: the first tutorial button's value at level 0. HandleTutorial
  // takes player power above it as proof of a purchase.
  oldPlayerPower = !tutorialUpgradeButtons.empty() && tutorialUpgradeButtons.front()
                       ? tutorialUpgradeButtons.front()->valueCurve.Evaluate(0.0f)
                       : 0.0f;
}

void UIManager::HandleTutorial() {
  if (!SA::IsGame() || !SA::SaveData) return;
  StandardAssets::SaveData& save = *SA::SaveData;
  if (save.tapTutCompleted && save.upgradeTutCompleted) return;
  // Taps made while the game is paused do not count.
  if (!save.tapTutCompleted && TapInput::WentDown() && !StandardAssets::GamePause::IsPaused()) {
    ++tutTouchCount;
    if (tutTouchCount == 5) {
      Show(tapToPunch, false);
      save.tapTutCompleted = true;
      SA::Save();
    }
  }
  PlayerController* player = PlayerController::scr;
  const float threshold = GlobalSettings::scr ? GlobalSettings::scr->moneyEarnCurve.Evaluate(0.0f) : 0.0f;
  const float money = GlobalSettings::scr ? GlobalSettings::scr->GetPlayerMoney() : save.money;
  if (save.tapTutCompleted && money >= threshold && !save.upgradeTutCompleted) {
    // While the panel is open and the money still reaches the threshold, the frame ends here. The
    // completion check below is therefore reached only after a purchase has brought the money
    // under the threshold.
    if (Shown(tutorialUpgradePanel)) return;
    Show(tutorialUpgradePanel, true);
    for (UpgradeButton* button : tutorialUpgradeButtons)
      if (button) button->Refresh();
    if (player) {
      // Power starts from zero here; a purchase changes it through UpgradeButton::RefreshAll,
      // which has the player refresh its stats.
      player->SetPower(0.0f);
      player->SetImmortal();
    }
  }
  if (player && player->GetPower() > oldPlayerPower && Shown(tutorialUpgradePanel) &&
      !save.upgradeTutCompleted) {
    Show(tutorialUpgradePanel, false);
    // The saved flag makes ControlTutorial show the upgrade panel and the boost buttons from the
    // next start on.
    save.upgradeTutCompleted = true;
    SA::Save();
    Show(upgradePanel, true);
    for (MultiplierButton* button : multiplierButtons)
      if (button) button->Owner().SetActive(true);
    player->SetImmortal();
  }
}
