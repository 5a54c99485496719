// The balance content: rules the curves must keep for the game to stay playable, and the
// balance target that a fighter who buys nothing starts losing within the first five levels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devtools/BalanceRun.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Curve.h"
#include "platform/content/Resources.h"
#include "progression/GlobalSettings.h"
#include "tests/platform/TempFolder.h"

namespace {

nlohmann::json LoadContent(const char* name) {
  std::string error;
  std::optional<nlohmann::json> j = fl::Resources::LoadJson(name, &error);
  EXPECT_TRUE(j.has_value()) << error;
  return j.value_or(nlohmann::json::object());
}

fl::Curve CurveAt(const nlohmann::json& j) {
  std::string error;
  std::optional<fl::Curve> curve = fl::Curve::FromJson(j, &error);
  EXPECT_TRUE(curve.has_value()) << error;
  return curve.value_or(fl::Curve::Constant(0.0f));
}

TEST(BalanceContent, TheUpgradeTutorialCanBeBoughtWhenItOpens) {
  // The tutorial panel opens once the balance reaches the money curve's value at 0, takes the
  // fighter's power and holds the fight until its Power level is bought: below the price the
  // level could never end.
  const nlohmann::json progression = LoadContent("Progression");
  const float threshold = CurveAt(progression["globalSettings"]["moneyEarnCurve"]).Evaluate(0.0f);
  const nlohmann::json& tutorial = progression["upgrades"]["TutorialPower"];
  const auto price = static_cast<int>(CurveAt(tutorial["costsCurve"]).Evaluate(0.0f));
  EXPECT_GE(threshold, static_cast<float>(price));
  // What the tutorial sells is the Power button's level, so it shows and charges the same.
  const nlohmann::json& power = progression["upgrades"]["Power"];
  EXPECT_EQ(tutorial["type"], "Power");
  EXPECT_EQ(tutorial["valueCurve"], power["valueCurve"]);
  EXPECT_EQ(tutorial["costsCurve"], power["costsCurve"]);
}

TEST(BalanceContent, EveryLevelHoldsOneToTenEnemies) {
  // At least one, or the level bar divides by zero; at most ten, so a level meets one boss.
  const fl::Curve perLevel = CurveAt(LoadContent("Progression")["globalSettings"]["enemyNumberPerLevel"]);
  for (int level = 0; level <= 2000; ++level) {
    const int n = GlobalSettings::RoundCount(perLevel.Evaluate(static_cast<float>(level)));
    ASSERT_GE(n, 1) << "level " << level;
    ASSERT_LE(n, 10) << "level " << level;
  }
}

TEST(BalanceContent, EveryTenthEnemyIsTougherThanTheOnesAround) {
  // The fight doubles the boss's stats by a fixed factor; the curve gives it more health still.
  const fl::Curve health = CurveAt(LoadContent("Combat")["enemyManager"]["enemyHealthCurve"]);
  for (int boss = 10; boss <= 2000; boss += 10) {
    const float before = health.Evaluate(static_cast<float>(boss - 1));
    const float after = health.Evaluate(static_cast<float>(boss + 1));
    EXPECT_GE(health.Evaluate(static_cast<float>(boss)), 1.3f * std::max(before, after)) << "enemy " << boss;
  }
}

// A copy of the content in which no upgrade button can ever be afforded; only the upgrade
// tutorial's level, which a fresh save cannot skip, stays on sale.
class ContentWithoutUpgrades {
 public:
  ContentWithoutUpgrades() {
    std::filesystem::copy(fl::Resources::ContentFolder(), folder_.Path(),
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path file = folder_.Path() / "Progression.json";
    nlohmann::json progression = nlohmann::json::parse(std::ifstream(file));
    for (const char* button : {"Health", "Power", "Income"})
      progression["upgrades"][button]["costsCurve"] =
          nlohmann::json::array({nlohmann::json::array({0, 1.0e9})});
    std::ofstream(file) << progression.dump(2);
    fl::Resources::SetContentFolder(folder_.Path());
  }
  ~ContentWithoutUpgrades() { fl::Resources::SetContentFolder({}); }

 private:
  fl::test::TempFolder folder_;
};

class SceneBalanceWithoutUpgrades : public ::testing::TestWithParam<double> {};

TEST_P(SceneBalanceWithoutUpgrades, TheFighterLosesWithinTheFirstFiveLevels) {
  ContentWithoutUpgrades content;
  BalanceRunOptions options;
  options.levels = 5;
  options.tapRate = GetParam();
  options.progress = nullptr;
  options.maxLossesInRow = 1;
  options.makeBackend = [] { return std::make_unique<fl::HeadlessBackend>(); };
  const BalanceRateResult run = RunBalance(options);
  ASSERT_FALSE(run.levels.empty()) << run.stopReason;
  const BalanceLevel& last = run.levels.back();
  EXPECT_FALSE(last.won);
  EXPECT_EQ(last.losses, 1);
  EXPECT_LE(last.level, 5);
  EXPECT_EQ(last.upgradeHealth, 0);
  EXPECT_EQ(last.upgradeIncome, 0);
  EXPECT_LE(last.upgradePower, 1);  // the tutorial's
  EXPECT_NE(run.stopReason.find("in a row"), std::string::npos) << run.stopReason;
}

INSTANTIATE_TEST_SUITE_P(TapRates, SceneBalanceWithoutUpgrades, ::testing::Values(2.0, 3.0, 5.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "TapsASecond";
                         });

}  // namespace
