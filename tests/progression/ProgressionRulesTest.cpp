// Local rules of the progression: the money short form, ordinals, enemy counts and the coin curve.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/content/Curve.h"
#include "platform/content/Resources.h"
#include "progression/CurveManager.h"
#include "progression/GlobalSettings.h"
#include "progression/UIManager.h"

using StandardAssets::SA;

namespace {

// Checks progression functions against fixed tables and hand-built curves, with no scene running.
// The money texts and ordinals come as table rows, each pairing an input with its expected text.
// The enemy count tests share a fixture that installs a fresh SA::SaveData, because
// GetPreviousMaxEnemyNumber takes its level from there and not from an argument. They put a curve
// on a local GlobalSettings, write the level, and compare the total with a plain loop or a known
// sum.
struct CurrencyCase {
  double value;
  std::string text;
};

class CurrencyTextTest : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(CurrencyTextTest, ShortForm) {
  EXPECT_EQ(UIManager::CurrencyToString(GetParam().value), GetParam().text);
}

// The unit is chosen before rounding to two decimals, so 999999 becomes 999.999 and prints as
// 1000k, not 1M. Trailing zeros are dropped. At 1e21 the unit letters have run out and the text
// turns to exponent form with three exponent digits.
INSTANTIATE_TEST_SUITE_P(Table, CurrencyTextTest,
                         ::testing::Values(CurrencyCase{1000.0, "1k"}, CurrencyCase{1000.0001, "1k"},
                                           CurrencyCase{1500.0, "1.5k"}, CurrencyCase{123456.0, "123.46k"},
                                           CurrencyCase{999999.0, "1000k"}, CurrencyCase{1e6, "1M"},
                                           CurrencyCase{2.5e6, "2.5M"}, CurrencyCase{1e18, "1E"},
                                           // A float balance of 1e18 lands just below it.
                                           CurrencyCase{static_cast<double>(1e18f), "1000P"},
                                           CurrencyCase{1e21, "1.00e+021"}, CurrencyCase{1.5e21, "1.50e+021"},
                                           CurrencyCase{2.5e300, "2.50e+300"}, CurrencyCase{999.5, "999.5"},
                                           CurrencyCase{998.5, "998.5"}, CurrencyCase{12.345, "12.35"},
                                           CurrencyCase{0.0, "0"}));

struct OrdinalCase {
  int num;
  std::string text;
};

class OrdinalTest : public ::testing::TestWithParam<OrdinalCase> {};

TEST_P(OrdinalTest, Suffix) { EXPECT_EQ(UIManager::AddOrdinal(GetParam().num), GetParam().text); }

// The last two digits outrank the last one: 11 and 111 take th, while 21 and 101 take st. Zero and
// negative numbers come back without a suffix.
INSTANTIATE_TEST_SUITE_P(Table, OrdinalTest,
                         ::testing::Values(OrdinalCase{1, "1st"}, OrdinalCase{2, "2nd"},
                                           OrdinalCase{3, "3rd"}, OrdinalCase{4, "4th"},
                                           OrdinalCase{11, "11th"}, OrdinalCase{12, "12th"},
                                           OrdinalCase{13, "13th"}, OrdinalCase{21, "21st"},
                                           OrdinalCase{22, "22nd"}, OrdinalCase{23, "23rd"},
                                           OrdinalCase{101, "101st"}, OrdinalCase{102, "102nd"},
                                           OrdinalCase{111, "111th"}, OrdinalCase{112, "112th"},
                                           OrdinalCase{0, "0"}, OrdinalCase{-3, "-3"}));

TEST(EnemyCountTest, RoundsHalvesToEven) {
  EXPECT_EQ(GlobalSettings::RoundCount(2.5f), 2);
  EXPECT_EQ(GlobalSettings::RoundCount(3.5f), 4);
  EXPECT_EQ(GlobalSettings::RoundCount(-2.5f), -2);
  EXPECT_EQ(GlobalSettings::RoundCount(2.51f), 3);
}

// The earlier-levels count against the plain sum of rounded counts, wrapping like 32-bit ints.
class EnemyCountSumTest : public ::testing::Test {
 protected:
  void SetUp() override { SA::SaveData = std::make_unique<StandardAssets::SaveData>(); }
  void TearDown() override { SA::SaveData.reset(); }

  // Adds in unsigned 32-bit arithmetic, where overflow wraps by definition; a signed sum would be
  // undefined there. A level of zero or below never enters the loop and gives 0.
  static int PlainSum(const fl::Curve& curve, int level) {
    std::uint32_t sum = 0;
    for (int k = 0; k < level; ++k)
      sum += static_cast<std::uint32_t>(GlobalSettings::RoundCount(curve.Evaluate(static_cast<float>(k))));
    return static_cast<int>(sum);
  }

  void ExpectPlainSum(GlobalSettings& settings, const std::vector<int>& levels) {
    for (int level : levels) {
      SA::SaveData->level = level;
      EXPECT_EQ(settings.GetPreviousMaxEnemyNumber(), PlainSum(settings.enemyNumberPerLevel, level))
          << "level " << level;
    }
  }

  const std::vector<int> levels{-1000000, -7, -1, 0, 1, 2, 3, 5, 6, 29, 30, 31, 99, 1000, 123457, 3000000};
};

TEST_F(EnemyCountSumTest, GameContentCurve) {
  std::string error;
  const auto json = fl::Resources::LoadJson("Progression", &error);
  ASSERT_TRUE(json) << error;
  auto curve = fl::Curve::FromJson((*json)["globalSettings"]["enemyNumberPerLevel"], &error);
  ASSERT_TRUE(curve) << error;
  GlobalSettings settings;
  settings.enemyNumberPerLevel = *curve;
  ExpectPlainSum(settings, levels);
}

TEST_F(EnemyCountSumTest, HalvesKeysBeforeZeroAndAFallingTail) {
  GlobalSettings settings;
  settings.enemyNumberPerLevel =
      fl::Curve::FromPoints({{-3.0f, 9.0f}, {0.0f, 2.5f}, {4.0f, 3.5f}, {11.5f, 2.51f}});
  ExpectPlainSum(settings, levels);
}

TEST_F(EnemyCountSumTest, LargeCountsWrapLikeThePlainSum) {
  GlobalSettings settings;
  settings.enemyNumberPerLevel = fl::Curve::Constant(1000.0f);
  // At 1000 enemies a level, 2147483 levels give 2147483000, which still fits an int. One level
  // more gives 2147484000, which wraps to -2147483296.
  ExpectPlainSum(settings, {2147483, 2147484, 3000000});
}

TEST_F(EnemyCountSumTest, AnEditedCurveIsReadAnew) {
  GlobalSettings settings;
  settings.enemyNumberPerLevel = fl::Curve::Constant(5.0f);
  SA::SaveData->level = 10;
  EXPECT_EQ(settings.GetPreviousMaxEnemyNumber(), 50);
  // The level stays 10 while the curve changes, so a total remembered by level alone would still
  // be 50. The new line gives k + 1 at level k, and 1 to 10 add up to 55.
  settings.enemyNumberPerLevel = fl::Curve::Linear(0.0f, 1.0f, 9.0f, 10.0f);
  EXPECT_EQ(settings.GetPreviousMaxEnemyNumber(), 55);
}

TEST(CoinCurveTest, ParameterIsClamped) {
  const fl::Vec3 a{0.0f, 0.0f, 0.0f}, b{10.0f, 20.0f, 0.0f}, c{30.0f, 0.0f, 5.0f};
  EXPECT_EQ(CurveManager::Curve(a, b, c, -1.0f), a);
  EXPECT_EQ(CurveManager::Curve(a, b, c, 2.0f), c);
  // The middle point only pulls the path and is not on it: at 0.5 the weights are 0.25, 0.5 and
  // 0.25, so x is 0.5 * 10 + 0.25 * 30 = 12.5.
  const fl::Vec3 half = CurveManager::Curve(a, b, c, 0.5f);
  EXPECT_FLOAT_EQ(half.x, 12.5f);
  EXPECT_FLOAT_EQ(half.y, 10.0f);
  EXPECT_FLOAT_EQ(half.z, 1.25f);
}

}  // namespace
