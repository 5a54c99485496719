#pragma once
// The player's progress record; one lives in SA::SaveData and is written whole on every save.
#include <cstdint>

namespace StandardAssets {

class SaveData {
 public:
  // A fresh record: enemyIndex 1, everything else zero or false.
  SaveData() = default;

  // The fields in file order.
  bool privacyPolicyAccepted = false;
  std::int32_t level = 0;
  float money = 0.0f;
  std::int32_t enemyIndex = 1;
  std::int32_t upgradeLevelHealth = 0;
  std::int32_t upgradeLevelPower = 0;
  std::int32_t upgradeLevelIncome = 0;
  bool tapTutCompleted = false;
  bool upgradeTutCompleted = false;
  std::int32_t levelStarts = 0;

  bool operator==(const SaveData&) const = default;
};

}  // namespace StandardAssets
