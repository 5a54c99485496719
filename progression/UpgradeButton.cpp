/*
 * Draws an upgrade's state from the save record and sells its next level for money or a rewarded
 * ad. Refresh picks between the maximum view and the for-sale view, using the level, the two
 * curves and the saved money. Upgrade reads the same data again on a click, and both ways of
 * paying go through PlusUpgradeLevel and then RefreshAll. That order matters: the buttons and the
 * player read the level that was just stored.
 */
#include "progression/UpgradeButton.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

#include "combat/PlayerController.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/core/SceneObject.h"
#include "platform/services/FieldValue.h"
#include "platform/ui/Text.h"
#include "progression/GameManager.h"
#include "progression/GlobalSettings.h"
#include "telemetry/AdScript.h"
#include "telemetry/EventScript.h"
#include "world/EventSounds.h"
#include "world/ParticleManager.h"

using StandardAssets::SA;

namespace {

void Show(fl::SceneObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void Write(fl::Text* text, const std::string& string) {
  if (text) text->SetString(string);
}

void EnableText(fl::Text* text, bool enabled) {
  if (text) text->SetEnabled(enabled);
}

// Whole numbers as "f0" writes them: halves away from zero.
std::string F0(float value) { return fmt::format("{:.0f}", std::round(static_cast<double>(value)) + 0.0); }
std::string F2(float value) { return fmt::format("{:.2f}", static_cast<double>(value)); }

// Converting an out-of-range float to int is undefined, so NaN becomes 0 and the extremes are
// clamped first. In range the fraction is dropped: 149.9 gives 149.
int Truncate(float value) {
  const double v = static_cast<double>(value);
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Returns the address of the saved count, so reading and raising a level share one mapping. Null
// when there is no save record.
std::int32_t* SavedLevelField(UpgradeButton::UpgradeType type) {
  if (!SA::SaveData) return nullptr;
  switch (type) {
    case UpgradeButton::UpgradeType::Health:
      return &SA::SaveData->upgradeLevelHealth;
    case UpgradeButton::UpgradeType::Power:
      return &SA::SaveData->upgradeLevelPower;
    case UpgradeButton::UpgradeType::Income:
      return &SA::SaveData->upgradeLevelIncome;
  }
  return nullptr;
}

}  // namespace

std::string_view UpgradeButton::LowerName(UpgradeType type) {
  switch (type) {
    case UpgradeType::Health:
      return "health";
    case UpgradeType::Power:
      return "power";
    case UpgradeType::Income:
      return "income";
  }
  return "";
}

float UpgradeButton::GetUpgradeValue(UpgradeType type, int level) {
  if (!GameManager::instance) return 0.0f;
  for (UpgradeButton* button : GameManager::instance->upgradeButtons) {
    if (!button || button->upgradeType != type) continue;
    // The saved level is looked up only once a matching button is found.
    if (level == -1) level = GetUpgradeLevel(type);
    return button->valueCurve.Evaluate(static_cast<float>(level));
  }
  return 0.0f;
}

int UpgradeButton::GetUpgradeLevel(UpgradeType type) {
  const std::int32_t* field = SavedLevelField(type);
  return field ? *field : 0;
}

// With a last key at time 10, level 9 can still be upgraded and level 10 cannot.
bool UpgradeButton::IsMaxLevel(int lvl) const { return valueCurve.LastTime() <= static_cast<float>(lvl); }

int UpgradeButton::CostAt(int lvl) const { return Truncate(costsCurve.Evaluate(static_cast<float>(lvl))); }

bool UpgradeButton::IsAffordable(int cost) const {
  const float money = SA::SaveData ? SA::SaveData->money : 0.0f;
  // A free button passes at any cost, even without a save record.
  return free || money >= static_cast<float>(cost);
}

void UpgradeButton::OnStart() {
  forceADIndex = forceAD;
  Refresh();
}

void UpgradeButton::Refresh() {
  const int lvl = GetUpgradeLevel(upgradeType);
  if (!IsMaxLevel(lvl)) {
    const int cost = CostAt(lvl);
    SetLevel(lvl);
    SetCosts(cost);
    ChangeCanOrCannot(IsAffordable(cost));
    return;
  }
  // Nothing is left to sell: the buyable look stays, while the price, the ad mark, the arrow and
  // the now/next pair give way to a single value text.
  Show(canBuy, true);
  Show(canNotBuy, false);
  Show(canAD, false);
  Write(txtLevel, "MAX LEVEL");
  Show(max, true);
  Show(costs, false);
  Show(ad, false);
  EnableText(txtValueNext, false);
  EnableText(txtValueNow, false);
  EnableText(txtValueNowMax, true);
  Show(arrow, false);
  const float value = valueCurve.Evaluate(static_cast<float>(lvl));
  switch (upgradeType) {
    case UpgradeType::Income:
      Write(txtValueNowMax, "+" + F0(value) + "%");
      break;
    case UpgradeType::Power:
      Write(txtValueNowMax, F2(value));
      break;
    case UpgradeType::Health:
      Write(txtValueNowMax, F2(value + 1.0f));
      break;
  }
}

void UpgradeButton::SetLevel(int lvl) {
  // Saved levels count from 0 and are shown from 1, so 0 reads "LEVEL 1". The wider type keeps the
  // addition from overflowing.
  Write(txtLevel, "LEVEL " + std::to_string(static_cast<long long>(lvl) + 1));
  const float now = valueCurve.Evaluate(static_cast<float>(lvl));
  const float next = valueCurve.Evaluate(static_cast<float>(lvl + 1));
  if (upgradeType == UpgradeType::Income) {
    Write(txtValueNow, "+" + F0(now) + "%");
    Write(txtValueNext, "+" + F0(next) + "%");
  } else {
    Write(txtValueNow, F2(now));
    Write(txtValueNext, F2(next));
  }
}

void UpgradeButton::SetCosts(int cost) { Write(txtCosts, F0(static_cast<float>(cost))); }

// Three outcomes: affordable shows the price in the normal colour; too expensive on an ad button
// swaps the price for the ad offer; too expensive otherwise keeps the price visible in the refusal
// colour.
void UpgradeButton::ChangeCanOrCannot(bool can) {
  Show(canBuy, can);
  Show(canNotBuy, !can && !isAdButton);
  Show(canAD, !can && isAdButton);
  Show(ad, !can && isAdButton);
  Show(costs, can || !isAdButton);
  if (txtCosts) txtCosts->SetColor(can ? colCostsCan : colCostsCanNot);
}

void UpgradeButton::Upgrade() {
  const int lvl = GetUpgradeLevel(upgradeType);
  // The click checks the maximum itself, whatever the button last drew.
  if (IsMaxLevel(lvl)) return;
  const int cost = CostAt(lvl);
  if (IsAffordable(cost)) {
    if (ParticleManager::scr && PlayerController::scr)
      ParticleManager::scr->PlayParticle(ParticleManager::ParticleType::upgrade,
                                         PlayerController::scr->GetTransform().PrecisePosition());
    if (GlobalSettings::scr) GlobalSettings::scr->UpdateMoney(free ? 0.0f : -static_cast<float>(cost));
    // The counter is unsigned, so the test against zero stops it from wrapping round.
    if (!free && forceADIndex > 0) --forceADIndex;
    PlusUpgradeLevel(upgradeType, false);
    RefreshAll();
  } else if (isAdButton) {
    const UpgradeType type = upgradeType;
    // The type is copied at the click, so the reward raises the upgrade that was offered then. The
    // callback also uses this button, which must still exist when the reward arrives.
    newAction = [this, type] {
      PlusUpgradeLevel(type, true);
      RefreshAll();
    };
    // For Power the placement reads "upgrade_power".
    StandardAssets::AdScript::StartReward("upgrade_" + std::string(LowerName(upgradeType)), newAction);
  }
}

void UpgradeButton::PlusUpgradeLevel(UpgradeType type, bool withAd) {
  std::int32_t* field = SavedLevelField(type);
  if (!field) return;
  // Wraps like the stored 32-bit count instead of overflowing.
  *field = static_cast<std::int32_t>(static_cast<std::uint32_t>(*field) + 1u);
  EventSounds::Play(EventSounds::Event::upgrade);
  fl::FieldMap map;
  map.Add("level_number", static_cast<int>(static_cast<std::uint32_t>(SA::GetLevel()) + 1u));
  map.Add("upgrade_type", std::string(LowerName(type)));
  // The reported level counts from 1, like the label. After the first purchase the field holds 1,
  // so 2 is reported, with the cost taken at level 0, where the purchase was made.
  map.Add("upgrade_level", static_cast<int>(static_cast<std::uint32_t>(*field) + 1u));
  map.Add("upgrade_costs", CostAt(*field - 1));
  map.Add("upgrade_withAd", std::string(withAd ? "true" : "false"));
  StandardAssets::EventScript::CustomEvent("upgrade", map);
  SA::Save();
}

void UpgradeButton::RefreshAll() {
  if (GameManager::instance) {
    // Works on a copy, so a change to the manager's list during a refresh cannot invalidate the
    // loop.
    const std::vector<UpgradeButton*> buttons = GameManager::instance->upgradeButtons;
    for (UpgradeButton* button : buttons)
      if (button) button->Refresh();
  }
  if (PlayerController::scr) PlayerController::scr->RefreshStats();
}
