#pragma once
// One upgrade on the interface: shows its level, values and cost, and sells the next level.
#include <array>
#include <functional>
#include <string_view>

#include "platform/content/Curve.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class SceneObject;
class Text;
}  // namespace fl

class UpgradeButton : public fl::Component {
 public:
  // What an upgrade raises; the lower-case names reach the ads and analytics.
  enum class UpgradeType { Health = 0, Power = 1, Income = 2 };
  static constexpr std::array<std::string_view, 3> kUpgradeTypeNames{"Health", "Power", "Income"};
  // "health", "power", "income"; empty for a value outside the enumeration.
  static std::string_view LowerName(UpgradeType type);

  UpgradeType upgradeType = UpgradeType::Health;
  bool isAdButton = false;
  bool free = false;
  fl::SceneObject* canBuy = nullptr;
  fl::SceneObject* canNotBuy = nullptr;
  fl::SceneObject* canAD = nullptr;
  fl::SceneObject* costs = nullptr;
  fl::SceneObject* max = nullptr;
  fl::SceneObject* ad = nullptr;
  fl::Color colCostsCan{1.0f, 1.0f, 1.0f, 1.0f};
  fl::Color colCostsCanNot{1.0f, 0.3f, 0.3f, 1.0f};
  fl::Text* txtCosts = nullptr;
  fl::Text* txtLevel = nullptr;
  fl::Text* txtValueNow = nullptr;
  fl::Text* txtValueNext = nullptr;
  fl::Text* txtValueNowMax = nullptr;
  fl::SceneObject* arrow = nullptr;
  // Saved level to the cost of buying the next level.
  fl::Curve costsCurve;
  // Saved level to the upgrade's value; the time of its last key is the maximum level.
  fl::Curve valueCurve;
  // Copied into forceADIndex before the first frame; nothing reads the countdown.
  unsigned forceAD = 0;

  // The value of the first listed button of this type at `level` (-1: the saved level); 0
  // when no button sells the type.
  static float GetUpgradeValue(UpgradeType type, int level);

  // Redraws level, values, cost and affordability from the save record.
  void Refresh();
  // The button's click: buys one level for money, or through a rewarded ad when short.
  void Upgrade();
  // Refreshes every listed button, then the fighter re-reads its stats.
  void RefreshAll();

  // The cost of the next level at saved level `lvl`, truncated toward zero.
  int CostAt(int lvl) const;
  bool IsAffordable(int cost) const;
  unsigned ForceADIndex() const { return forceADIndex; }

  void OnStart() override;

 private:
  static int GetUpgradeLevel(UpgradeType type);
  bool IsMaxLevel(int lvl) const;
  void PlusUpgradeLevel(UpgradeType type, bool withAd);
  void SetLevel(int lvl);
  void SetCosts(int cost);
  void ChangeCanOrCannot(bool can);

  std::function<void()> newAction;
  unsigned forceADIndex = 0;
};
