#pragma once
// The endless queue of enemies: a pool made once, a line of enemies ahead of the fighter,
// stats from curves by queue index, the reward of a beaten enemy and the level's end.
#include <string>
#include <vector>

#include "platform/content/Curve.h"
#include "platform/core/Component.h"

class EnemyController;

class EnemyManager : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static EnemyManager* scr;
  // Queue index to health, power of one punch, and attack interval in seconds.
  fl::Curve enemyHealthCurve;
  fl::Curve enemyPowerCurve;
  fl::Curve enemyDelayCurve;
  // Spacing of enemies without spawn points, and how far in front of its enemy the fighter stands.
  float distBetweenEnemies = 0.0f;
  float distBetweenPlayerAndEnemy = 0.0f;
  // How many enemies stand in line at once.
  int visibleEnemyNumber = 0;
  // Names of the enemy templates (registered with fl::Templates); each copy carries an
  // EnemyController on itself or below.
  std::vector<std::string> enemyPrefabs;
  // The pool of enemies out of line (taken from the front, returned to the back) and the line.
  std::vector<EnemyController*> deactiveEnemies;
  std::vector<EnemyController*> activeEnemies;

  // The enemy being fought: the front of the line, or nullptr.
  EnemyController* CurrentEnemy() const { return curEnemy; }
  // The saved enemy index.
  int CurrentEnemyIndex() const;
  // The money paid for beating the enemy at the saved index.
  float CalculateRewardMoney() const;
  // After a beaten enemy: retire it (or win the level), then advance to the next.
  void HandleEnemy();

  // The queue index the next spawned enemy gets.
  int FakeEnemyIndex() const { return fakeEnemyIndex; }

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void CreatePool();
  void SpawnEnemy();
  std::vector<float> GetEnemyStat() const;
  void SpawnPlayer();
  void DeactivateEnemy();
  void ActivateNewEnemy();
  void CheckSpawn();
  void SetCurrentEnemy();
  void IncreaseEnemyIndex();

  int fakeEnemyIndex = 0;
  EnemyController* curEnemy = nullptr;
};
