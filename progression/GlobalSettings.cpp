/*
 * Keeps the money balance in the save record and turns the pacing curves into whole enemy counts.
 * A balance change is added, saved and then shown by refreshing the upgrade buttons. The number of
 * enemies in all earlier levels comes from a table of running sums, built on first use and rebuilt
 * when the curve's keys differ from the copy taken at the last build.
 */
#include "progression/GlobalSettings.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>

#include "combat/PlayerController.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/content/ContentReader.h"
#include "platform/core/Input.h"
#include "platform/core/Key.h"
#include "platform/core/Log.h"
#include "progression/GameManager.h"
#include "progression/UIManager.h"
#include "progression/UpgradeButton.h"

using StandardAssets::SA;

GlobalSettings* GlobalSettings::scr = nullptr;

namespace {

// Exact comparison is intended here: the slightest edit of a time, value or tangent must count as
// a change.
bool SameKeys(const std::vector<fl::Keyframe>& a, const std::vector<fl::Keyframe>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].inTangent != b[i].inTangent ||
        a[i].outTangent != b[i].outTangent)
      return false;
  return true;
}

}  // namespace

int GlobalSettings::RoundCount(float value) {
  const double v = static_cast<double>(value);
  // NaN would fail both range checks below and reach the integer cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // Halves go to the even neighbour (the default rounding mode of nearbyint).
  const double r = std::nearbyint(v);
  // 2.5 has become 2 and 3.5 has become 4 by now. Values outside the int range are held at its
  // ends, since casting them would be undefined.
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

void GlobalSettings::OnCreate() { scr = this; }

void GlobalSettings::OnDestroy() {
  if (scr == this) scr = nullptr;
}

void GlobalSettings::OnStart() {
  if (UIManager::scr) UIManager::scr->UpdateMoneyText();
}

void GlobalSettings::OnUpdate() {
  // The developer keys exist in development builds only.
  if (!SA::IsDevelopment()) return;
  // Goes through UpdateMoney, so the added money is saved and the buttons refresh as with any
  // other change.
  if (fl::Input::KeyWentDown(fl::Key::Space)) UpdateMoney(10000.0f);
  if (fl::Input::KeyWentDown(fl::Key::I) && PlayerController::scr) PlayerController::scr->SetImmortal();
  if (fl::Input::KeyWentDown(fl::Key::A) && PlayerController::scr) PlayerController::scr->SetAutoHit();
}

float GlobalSettings::GetPlayerMoney() const { return SA::SaveData ? SA::SaveData->money : 0.0f; }

void GlobalSettings::UpdateMoney(float amount) {
  // Creates a record when there is none, so the amount is not lost.
  if (!SA::SaveData) SA::SaveData = std::make_unique<StandardAssets::SaveData>();
  SA::SaveData->money += amount;
  SA::Save();
  RefreshAll();
}

void GlobalSettings::RefreshAll() {
  if (!GameManager::instance) return;
  // One pass per entry; a pass refreshes every button, whichever entry runs it.
  const std::vector<UpgradeButton*> buttons = GameManager::instance->upgradeButtons;
  // Walks a copy of the list, so a refresh that alters the manager's own list cannot invalidate
  // this loop.
  for (UpgradeButton* button : buttons)
    if (button) button->RefreshAll();
}

int GlobalSettings::GetMaxEnemyNumber() {
  return RoundCount(enemyNumberPerLevel.Evaluate(static_cast<float>(SA::GetLevel())));
}

namespace {

// Past the last key the curve holds its end value, so every later level has the same count.
double FirstConstantLevel(const fl::Curve& counts) {
  const float last = counts.KeyCount() > 0 ? counts.LastTime() : 0.0f;
  // A last key at 9 or at 9.5 both give level 10. A curve without keys gives 1, and one that ends
  // below level -1 gives 0.
  return std::max(0.0, std::floor(static_cast<double>(last)) + 1.0);
}

}  // namespace

int GlobalSettings::TabledLevels(const fl::Curve& counts) {
  // The limit is applied while still in double, so a huge key time cannot overflow the cast.
  return static_cast<int>(std::min(FirstConstantLevel(counts), static_cast<double>(kMaxTabledLevel)));
}

void GlobalSettings::ReadCurves(const fl::ContentReader& globalSettings) {
  enemyNumberPerLevel = globalSettings.RequireCurve("enemyNumberPerLevel");
  playerReGainHealthCurve = globalSettings.RequireCurve("playerReGainHealthCurve");
  moneyEarnCurve = globalSettings.RequireCurve("moneyEarnCurve");
}

void GlobalSettings::RebuildCountTable() {
  countKeys_ = enemyNumberPerLevel.Keys();
  countTableBuilt_ = true;
  const int tabled = TabledLevels(enemyNumberPerLevel);
  if (FirstConstantLevel(enemyNumberPerLevel) > kMaxTabledLevel)
    fl::Log::Warning("GlobalSettings: enemyNumberPerLevel has keys beyond level " +
                     std::to_string(kMaxTabledLevel) + "; counts of later levels are taken as constant");
  // One entry more than the tabled levels, because entry 0 is the empty sum. Counts 3, 5, 6 with
  // the last key at level 2 give 0, 3, 8, 14.
  countPrefix_.assign(static_cast<std::size_t>(tabled) + 1, 0u);
  for (int k = 0; k < tabled; ++k)
    countPrefix_[static_cast<std::size_t>(k) + 1] =
        countPrefix_[static_cast<std::size_t>(k)] +
        static_cast<std::uint32_t>(RoundCount(enemyNumberPerLevel.Evaluate(static_cast<float>(k))));
  // Every level from the table's end onwards is taken to have this count.
  countTail_ =
      static_cast<std::uint32_t>(RoundCount(enemyNumberPerLevel.Evaluate(static_cast<float>(tabled))));
}

int GlobalSettings::GetPreviousMaxEnemyNumber() {
  const int level = SA::GetLevel();
  // Level 0 has no earlier levels, and a negative level must not reach the unsigned conversion
  // below.
  if (level <= 0) return 0;
  // The curve is content and fixed during play; comparing its few keys catches an edit.
  if (!countTableBuilt_ || !SameKeys(countKeys_, enemyNumberPerLevel.Keys())) RebuildCountTable();
  const std::size_t tabled = countPrefix_.size() - 1;
  const auto l = static_cast<std::size_t>(level);
  // Within the table the sum is a plain lookup. Beyond it the constant levels are added by one
  // multiplication: with sums 0, 3, 8, 14 and a tail of 6, level 5 gives 14 + 2 * 6 = 26.
  if (l <= tabled) return static_cast<int>(countPrefix_[l]);
  // The sum wraps like 32-bit integer additions would.
  return static_cast<int>(countPrefix_[tabled] + static_cast<std::uint32_t>(l - tabled) * countTail_);
}

void GlobalSettings::SetGame(bool value) { SA::EndGame(value, value ? 0.5f : 1.0f, false, true); }

void GlobalSettings::PlayHaptic() { SA::PlayHaptic(SA::HapticTypes::MediumImpact); }
