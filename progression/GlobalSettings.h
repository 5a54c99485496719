#pragma once
// The game scene's settings holder: the pacing curves, the money balance and the developer keys.
#include <cstdint>
#include <vector>

#include "platform/content/Curve.h"
#include "platform/content/Keyframe.h"
#include "platform/core/Component.h"

namespace fl {
class ContentReader;
}

class GlobalSettings : public fl::Component {
 public:
  // The single instance of the game scene; cleared when it goes.
  static GlobalSettings* scr;

  // Level number (won levels, from 0) to the number of enemies of that level, before rounding.
  fl::Curve enemyNumberPerLevel;
  // Enemy index to the health the fighter regains when the next enemy is called.
  fl::Curve playerReGainHealthCurve;
  // Enemy index to the base money paid for beating that enemy.
  fl::Curve moneyEarnCurve;

  // The balance of the save record.
  float GetPlayerMoney() const;
  // The only way the balance changes: adds, saves, refreshes the upgrade buttons.
  void UpdateMoney(float amount);
  // One refresh pass of the upgrade buttons per entry of the game manager's list.
  void RefreshAll();
  // Enemies of the current level.
  int GetMaxEnemyNumber();
  // Enemies of all earlier levels together; costs the same at every level.
  int GetPreviousMaxEnemyNumber();
  // Ends the level as won or lost (bound to a control).
  void SetGame(bool value);
  // A medium haptic pulse (bound to controls and animation events).
  void PlayHaptic();

  // A curve value rounded to a whole count, halves to the even neighbour.
  static int RoundCount(float value);
  // Levels beyond this are never tabled: past it the count must already be constant.
  static constexpr int kMaxTabledLevel = 1 << 22;
  // The first level from which on `counts` holds its last value (past its last key), at most
  // kMaxTabledLevel: the levels before it are summed one by one, the later ones as constant.
  static int TabledLevels(const fl::Curve& counts);
  // Takes the three pacing curves from the content's `globalSettings` object.
  void ReadCurves(const fl::ContentReader& globalSettings);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  // Prefix sums of the rounded counts up to the level where the curve holds its last value.
  void RebuildCountTable();
  std::vector<fl::Keyframe> countKeys_;
  bool countTableBuilt_ = false;
  // countPrefix_[k] = sum of the counts of levels 0 .. k-1, wrapping like 32-bit ints.
  std::vector<std::uint32_t> countPrefix_;
  std::uint32_t countTail_ = 0;
};
