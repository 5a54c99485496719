/*
 * Keeps a line of pooled enemies ahead of the fighter and moves it on whenever one is beaten.
 * Enemies pass from the front of the pool to the back of the line and return to the pool's back,
 * while curEnemy mirrors the front of the line. The saved index drives stats, reward and the
 * level's end; fakeEnemyIndex only numbers the spawned enemies. HandleEnemy raises the saved
 * index, so the reward for a beaten enemy has to be calculated before it runs.
 */
#include "combat/EnemyManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "combat/CameraController.h"
#include "combat/EnemyController.h"
#include "combat/PlayerController.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/core/Log.h"
#include "platform/core/Rotation.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "progression/GlobalSettings.h"
#include "progression/MultiplierButton.h"
#include "progression/UpgradeButton.h"
#include "world/EnvironmentManager.h"

using StandardAssets::SA;

EnemyManager* EnemyManager::scr = nullptr;

namespace {

// A true result also proves EnvironmentManager::scr is set, which lets SpawnEnemy use it
// unchecked.
bool UseVideoMap() { return EnvironmentManager::scr && EnvironmentManager::scr->useVideoMap; }

}  // namespace

void EnemyManager::OnCreate() { scr = this; }

void EnemyManager::OnDestroy() {
  // An instance that has already been replaced must not clear its successor's pointer.
  if (scr == this) scr = nullptr;
}

int EnemyManager::CurrentEnemyIndex() const { return SA::SaveData ? SA::SaveData->enemyIndex : 1; }

// The order matters: both pools exist before the first spawn, and the fighter comes last because
// its place is measured from curEnemy.
void EnemyManager::OnStart() {
  CreatePool();
  if (EnvironmentManager::scr) EnvironmentManager::scr->SpawnPool();
  fakeEnemyIndex = CurrentEnemyIndex();
  bool spawn = true;
  if (UseVideoMap()) {
    if (visibleEnemyNumber <= 4) visibleEnemyNumber = 5;
  } else if (visibleEnemyNumber <= 0) {
    spawn = false;
  }
  if (spawn)
    for (int i = 0; i < visibleEnemyNumber; ++i) SpawnEnemy();
  if (EnvironmentManager::scr) EnvironmentManager::scr->ActivateEnv();
  SpawnPlayer();
}

void EnemyManager::CreatePool() {
  // Counted per template: 5 visible enemies give 10 copies of each, and 2 give 6. Each pass adds
  // one copy of every usable template, so the pool alternates between them.
  const int n = 2 * std::max(visibleEnemyNumber, 3);
  if (enemyPrefabs.empty()) fl::Log::Error("EnemyManager: no enemy templates; no enemy will appear");
  std::vector<bool> reported(enemyPrefabs.size(), false);
  for (int pass = 0; pass < n; ++pass)
    for (std::size_t t = 0; t < enemyPrefabs.size(); ++t) {
      if (reported[t]) continue;
      fl::SceneObject* copy = fl::Templates::Has(enemyPrefabs[t])
                                  ? fl::Templates::Instantiate(enemyPrefabs[t], &GetTransform())
                                  : nullptr;
      EnemyController* enemy = copy ? copy->GetComponentInChildren<EnemyController>(true) : nullptr;
      if (!enemy) {
        if (!reported[t])
          fl::Log::Error("EnemyManager: enemy template \"" + enemyPrefabs[t] +
                         (copy ? "\" carries no EnemyController; skipped" : "\" is not registered; skipped"));
        reported[t] = true;
        // A copy without an enemy stays off; later passes skip the template.
        if (copy) copy->SetActive(false);
        continue;
      }
      copy->SetActive(false);
      deactiveEnemies.push_back(enemy);
    }
}

// Returns health, power and attack interval in that order; callers pick them by position. The
// saved index is used, so enemies waiting in line hold provisional stats until CheckSpawn renews
// those of the front one.
std::vector<float> EnemyManager::GetEnemyStat() const {
  const float i = static_cast<float>(CurrentEnemyIndex());
  return {enemyHealthCurve.Evaluate(i), enemyPowerCurve.Evaluate(i), enemyDelayCurve.Evaluate(i)};
}

void EnemyManager::SpawnEnemy() {
  // In double, so that the place is the rules' own however far along the line it is.
  glm::dvec3 position{0.0};
  fl::Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  if (UseVideoMap()) {
    EnvironmentManager::scr->FindSpawnPos();
    const fl::Transform* point = EnvironmentManager::scr->CurSpawnPos();
    // Leaves before either list or fakeEnemyIndex changes, so no queue number is lost.
    if (!point) return;
    position = point->PrecisePosition();
    rotation = point->Rotation() * fl::QuatFromEuler(0.0f, 180.0f, 0.0f);
  } else {
    // With a spacing of 2, saved index 3 gives 2 * (3 + 1) = 8. The index becomes a double before
    // 1 is added, so the largest int cannot overflow.
    position =
        glm::dvec3(0.25, 0.0, double{distBetweenEnemies} * (static_cast<double>(CurrentEnemyIndex()) + 1.0));
  }
  if (deactiveEnemies.empty()) return;
  EnemyController* enemy = deactiveEnemies.front();
  activeEnemies.push_back(enemy);
  deactiveEnemies.erase(deactiveEnemies.begin());
  const std::vector<float> stats = GetEnemyStat();
  enemy->ActivateEnemy(stats[0], stats[1], stats[2], fakeEnemyIndex, position, rotation);
  fakeEnemyIndex += 1;
  SetCurrentEnemy();
}

// Has to follow every change to the front of activeEnemies, or curEnemy goes stale.
void EnemyManager::SetCurrentEnemy() { curEnemy = activeEnemies.empty() ? nullptr : activeEnemies.front(); }

void EnemyManager::SpawnPlayer() {
  if (!curEnemy) {
    fl::Log::Error("EnemyManager: no enemy in line; the fighter stays where it is");
    return;
  }
  if (!PlayerController::scr) return;
  const glm::dvec3 e = curEnemy->GetTransform().PrecisePosition();
  // Offsets follow the fixed world directions, not the enemy's own rotation.
  const glm::dvec3 p = e + glm::dvec3(0.25f * -fl::kRight + distBetweenPlayerAndEnemy * -fl::kForward);
  PlayerController::scr->PlacePlayer(p);
  if (CameraController::scr)
    CameraController::scr->GetTransform().SetPrecisePosition(
        PlayerController::scr->GetTransform().PrecisePosition() +
        glm::dvec3(CameraController::scr->followOffset));
}

float EnemyManager::CalculateRewardMoney() const {
  const float i = static_cast<float>(CurrentEnemyIndex());
  const float b = GlobalSettings::scr ? GlobalSettings::scr->moneyEarnCurve.Evaluate(i) : 0.0f;
  const float inc = UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Income, -1);
  const float c = MultiplierButton::GetStatus(MultiplierButtonType::xCash)
                      ? MultiplierButton::GetMultiplyValue(MultiplierButtonType::xCash)
                      : 1.0f;
  // Income is a percentage: base 200, income 50 and multiplier 2 pay (200 + 100) * 2 = 600.
  return (b + b * inc / 100.0f) * c;
}

void EnemyManager::HandleEnemy() {
  DeactivateEnemy();
  ActivateNewEnemy();
}

void EnemyManager::DeactivateEnemy() {
  std::int64_t last = 0;
  if (GlobalSettings::scr)
    last = std::int64_t{GlobalSettings::scr->GetPreviousMaxEnemyNumber()} +
           GlobalSettings::scr->GetMaxEnemyNumber();
  // With a previous maximum of 20 and 10 more in this level, beating enemy 30 ends it. The return
  // leaves only this method, so HandleEnemy still raises the saved index to 31.
  if (CurrentEnemyIndex() >= last) {
    SA::EndGame(true, 0.5f, false, true);
    return;
  }
  if (curEnemy) {
    activeEnemies.erase(std::remove(activeEnemies.begin(), activeEnemies.end(), curEnemy),
                        activeEnemies.end());
    deactiveEnemies.push_back(curEnemy);
  }
  SetCurrentEnemy();
}

void EnemyManager::ActivateNewEnemy() {
  // Raised first because CheckSpawn reads the stats at the new index; StartMove comes last because
  // it runs towards the enemy settled there.
  IncreaseEnemyIndex();
  CheckSpawn();
  if (GlobalSettings::scr) GlobalSettings::scr->RefreshAll();
  if (PlayerController::scr) PlayerController::scr->StartMove(distBetweenPlayerAndEnemy);
}

void EnemyManager::CheckSpawn() {
  if (!curEnemy) {
    SpawnEnemy();
    return;
  }
  const std::vector<float> stats = GetEnemyStat();
  curEnemy->SetStats(stats[0], stats[1], stats[2]);
  // Tops the line up: 5 wanted and 4 standing spawn one, while a full line spawns none.
  const int k = visibleEnemyNumber - static_cast<int>(activeEnemies.size());
  for (int i = 0; i < k; ++i) SpawnEnemy();
}

void EnemyManager::IncreaseEnemyIndex() {
  if (!SA::SaveData) return;
  // Stops at the largest 32-bit value instead of overflowing.
  if (SA::SaveData->enemyIndex < std::numeric_limits<std::int32_t>::max()) SA::SaveData->enemyIndex += 1;
  SA::Save();
}
