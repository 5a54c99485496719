// The progression in the real game scene stepped headless: money text, rewards, bars, the two
// tutorials, upgrade buttons, boosts and coin flights.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/FadeScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Curve.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "progression/ArrivalEvent.h"
#include "progression/GlobalSettings.h"
#include "progression/MultiplierButton.h"
#include "progression/UIManager.h"
#include "progression/UIMoveManager.h"
#include "progression/UIMover.h"
#include "progression/UpgradeButton.h"
#include "tests/support/GameHarness.h"

using namespace StandardAssets;

namespace {

// Runs the game scene frame by frame and checks what the progression does to the save, the HUD and
// the recorded analytics calls. SetUp steps the harness until the scene's singletons have started
// and the opening fade is over; the accessors dereference those singletons, so they are usable
// only after it. A test then writes the save or a component's public fields, steps frames or taps
// the screen, and reads labels, bars, active flags and the balance. Changes made by hand show up
// only after a frame or an explicit Refresh, so that step must come before the checks. The coin
// tests drive a UIMoveManager directly and count landings through a shared event.
class SceneProgressionTest : public ::testing::Test {
 protected:
  explicit SceneProgressionTest(double frameTime = 1.0 / 60.0) : game(Options(frameTime)) {}

  // Static because the constructor calls it while game is still being built, so it must not touch
  // any member.
  static fl::test::GameHarness::Options Options(double frameTime) {
    fl::test::GameHarness::Options options;
    options.frameTime = frameTime;
    return options;
  }

  void SetUp() override {
    ASSERT_TRUE(game.RunUntil(
        [] {
          // Each pointer is tested before it is used, since the singletons may still be null in
          // the first frames. Waiting for the fade to end matters as well: a test that began
          // earlier would start in the middle of the opening transition.
          return PanelManager::manager && PanelManager::manager->IsStarted() && FadeScript::fadeScript &&
                 !FadeScript::fadeScript->animate && UIManager::scr && UIManager::scr->IsStarted() &&
                 PlayerController::scr && PlayerController::scr->IsStarted() && UIMoveManager::scr &&
                 UIMoveManager::scr->IsStarted();
        },
        900));
  }

  static SaveData& Save() { return *SA::SaveData; }
  static UIManager& Hud() { return *UIManager::scr; }
  static PlayerController& Player() { return *PlayerController::scr; }

  // Inactive objects are found too, which the tests need to reach buttons and panels before they
  // are shown.
  fl::SceneObject& Object(const char* name) {
    fl::SceneObject* object = game.CurrentScene().FindIncludingInactive(name);
    EXPECT_NE(object, nullptr) << name;
    return *object;
  }
  UpgradeButton& Upgrade(const char* name) { return *Object(name).GetComponent<UpgradeButton>(); }
  MultiplierButton& Boost(const char* name) { return *Object(name).GetComponent<MultiplierButton>(); }

  // Goes through real input: the tap lands on the centre of the control's screen rectangle, so the
  // control has to be active and laid out. The three extra frames let the click take effect, and
  // they also advance timers, by 0.3 s in the boost tests.
  void TapControl(const char* name) {
    const fl::Rect r = Object(name).GetComponent<fl::UiRect>()->ScreenRect();
    game.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    game.RunFrames(3);
  }
  // A tap on the play field, away from every control.
  void TapField() {
    game.Tap({fl::Screen::Width() * 0.5f, fl::Screen::Height() * 0.62f});
    game.RunFrames(2);
  }
  void StartLevel() {
    PanelManager::manager->StartGame();
    game.RunFrames(1);
    ASSERT_TRUE(SA::IsGame());
  }
  // Compares the field in its text form, so pass "true" or "false". Upgrade events that lack the
  // field are not counted.
  int UpgradeEvents(const std::string& withAd) {
    int n = 0;
    for (const auto& call : game.Analytics().calls)
      if (call.name == "upgrade" && call.fields.Find("upgrade_withAd") &&
          fl::ToText(*call.fields.Find("upgrade_withAd")) == withAd)
        ++n;
    return n;
  }
  // Searches from the newest call backwards and returns null if no upgrade was reported. The
  // pointer refers into the recorder's own list, so read it before causing further events.
  const fl::FieldMap* LastUpgradeEvent() {
    for (auto it = game.Analytics().calls.rbegin(); it != game.Analytics().calls.rend(); ++it)
      if (it->name == "upgrade") return &it->fields;
    return nullptr;
  }

  fl::test::GameHarness game;
};

TEST_F(SceneProgressionTest, MoneyTextShortFormAboveOneThousand) {
  struct Case {
    float money;
    const char* text;
  };
  // The short form starts strictly above 1000, hence the next float after 1000 shows 1k while 1000
  // itself stays plain. Up to there the balance is shown as a whole number with halves going to
  // even: 999.5 gives 1000, 998.5 gives 998 and -5.5 gives -6.
  const std::vector<Case> cases{{1000.0f, "1000"},    {std::nextafter(1000.0f, 2000.0f), "1k"},
                                {999.5f, "1000"},     {998.5f, "998"},
                                {1500.0f, "1.5k"},    {123456.0f, "123.46k"},
                                {999999.0f, "1000k"}, {1e6f, "1M"},
                                {0.4f, "0"},          {-5.5f, "-6"}};
  for (const Case& c : cases) {
    Save().money = c.money;
    game.RunFrames(1);
    EXPECT_EQ(Hud().moneyText->String(), c.text) << c.money;
  }
}

TEST_F(SceneProgressionTest, RewardWithIncomeAndCashBoostIsPaidByFiveCoins) {
  EnemyManager& queue = *EnemyManager::scr;
  const float base = GlobalSettings::scr->moneyEarnCurve.Evaluate(static_cast<float>(Save().enemyIndex));
  // With no income level bought and no boost running, the reward is the bare curve value for the
  // current enemy.
  EXPECT_FLOAT_EQ(queue.CalculateRewardMoney(), base);

  Save().upgradeLevelIncome = 10;
  const float income = UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Income, -1);
  ASSERT_GT(income, 0.0f);
  MultiplierButton& cash = Boost("xCash Boost");
  cash.CheckBoost();
  ASSERT_TRUE(MultiplierButton::GetStatus(MultiplierButtonType::xCash));
  const float reward = queue.CalculateRewardMoney();
  // Income is a percentage added first, and the boost multiplies the sum. A base of 10 with 50
  // percent income and a multiplier of 2 would pay (10 + 5) * 2 = 30.
  EXPECT_FLOAT_EQ(reward, (base + base * income / 100.0f) * cash.multiplyValue);

  const float before = Save().money;
  Hud().DropMoney(reward);
  game.RunSeconds(0.35);
  EXPECT_LT(Save().money, before + reward * 0.5f);  // coins are still flying
  game.RunSeconds(0.7);
  // The balance grows by one share per landing coin, so the sum is compared with a small tolerance
  // for float rounding.
  EXPECT_NEAR(Save().money, before + reward, 1e-3f);
}

TEST_F(SceneProgressionTest, LevelAndHealthBarsEaseTowardTheirTargets) {
  game.Backend().SetFrameTime(0.05);
  fl::Image& level = *Hud().levelProgrogressBar;
  fl::Image& player = *Hud().playerFill;
  // Enemy 3 of the first level's enemies.
  Save().enemyIndex = 3;
  const float target = 3.0f / static_cast<float>(GlobalSettings::scr->GetMaxEnemyNumber());
  level.SetFillAmount(0.0f);
  player.SetFillAmount(1.0f);
  Player().SetHealth(Player().GetMaxHealth() * 0.5f);
  game.RunFrames(1);
  // A bar moves by k times the frame time of the remaining gap. At 0.05 s that is 5 * 0.05 = 0.25
  // for the level bar and 8 * 0.05 = 0.4 for the health bar, which goes from 1 to 0.8 on its way
  // to 0.5.
  EXPECT_NEAR(level.FillAmount(), target * 0.25f, 1e-5f);       // k = 5
  EXPECT_NEAR(player.FillAmount(), 1.0f - 0.5f * 0.4f, 1e-5f);  // k = 8

  // Long frames jump to the target: 0.2 s for the level bar, 0.125 s for the health bars.
  game.Backend().SetFrameTime(0.2);
  level.SetFillAmount(0.0f);
  player.SetFillAmount(1.0f);
  game.RunFrames(1);
  EXPECT_FLOAT_EQ(level.FillAmount(), target);
  // Here 8 * 0.2 is 1.6, so the step has to be capped at 1; without the cap the bar would
  // overshoot from 1 down to 0.2.
  EXPECT_FLOAT_EQ(player.FillAmount(), 0.5f);
}

TEST_F(SceneProgressionTest, TapTutorialEndsOnTheFifthTapDuringPlay) {
  fl::SceneObject& hint = *Hud().tapToPunch;
  ASSERT_FALSE(Save().tapTutCompleted);
  EXPECT_TRUE(hint.ActiveSelf());
  TapField();
  TapField();
  EXPECT_EQ(Hud().TutTouchCount(), 0);  // taps outside play do not count
  StartLevel();
  // Two taps before play and four during it make six, so the hint would already be gone here if
  // the earlier ones counted.
  for (int i = 0; i < 4; ++i) TapField();
  EXPECT_TRUE(hint.ActiveSelf());
  EXPECT_FALSE(Save().tapTutCompleted);
  TapField();
  EXPECT_FALSE(hint.ActiveSelf());
  EXPECT_TRUE(Save().tapTutCompleted);
}

TEST_F(SceneProgressionTest, UpgradeTutorialEndsOnceThePowerIsAboveTheReferenceAndMoneyBelowTheThreshold) {
  fl::SceneObject& panel = *Hud().tutorialUpgradePanel;
  // The reward of the very first enemy serves as the money threshold, both for opening the panel
  // and for closing it.
  const float threshold = GlobalSettings::scr->moneyEarnCurve.Evaluate(0.0f);
  Save().tapTutCompleted = true;
  StartLevel();
  game.RunFrames(2);
  EXPECT_FALSE(panel.ActiveSelf());

  // Enough money opens the panel: the fighter deals and takes nothing.
  Save().money = threshold + 1000.0f;
  game.RunFrames(1);
  ASSERT_TRUE(panel.ActiveSelf());
  EXPECT_EQ(Player().GetPower(), 0.0f);
  EXPECT_TRUE(Player().IsImmortal());

  // A Power level bought while the balance stays above the threshold does not end it.
  TapControl("Tutorial Power Upgrade");
  EXPECT_EQ(Save().upgradeLevelPower, 1);
  EXPECT_GT(Player().GetPower(), Hud().OldPlayerPower());
  game.RunFrames(3);
  EXPECT_TRUE(panel.ActiveSelf());
  EXPECT_FALSE(Save().upgradeTutCompleted);

  // Power is already above the reference, so dropping the balance under the threshold completes
  // the pair of conditions. Ending the tutorial saves the flag, shows the regular upgrade panel
  // and the boosts, and makes the fighter vulnerable again.
  Save().money = threshold - 1.0f;
  game.RunFrames(1);
  EXPECT_FALSE(panel.ActiveSelf());
  EXPECT_TRUE(Save().upgradeTutCompleted);
  EXPECT_TRUE(Hud().upgradePanel->ActiveSelf());
  for (MultiplierButton* boost : Hud().multiplierButtons) EXPECT_TRUE(boost->Owner().ActiveSelf());
  EXPECT_FALSE(Player().IsImmortal());
}

TEST_F(SceneProgressionTest, UpgradeCostTruncatesAndAPurchaseIsChargedSavedAndReported) {
  UpgradeButton& power = Upgrade("Power Upgrade");
  Hud().upgradePanel->SetActive(true);
  // A cost of 99.9 is cut to 99, not rounded to 100, so a balance of exactly 99 is enough and ends
  // at 0.
  power.costsCurve = fl::Curve::Constant(99.9f);
  Save().money = 99.0f;
  power.Refresh();
  EXPECT_EQ(power.txtCosts->String(), "99");
  EXPECT_EQ(power.txtLevel->String(), "LEVEL 1");
  EXPECT_TRUE(power.canBuy->ActiveSelf());

  TapControl("Power Upgrade");
  EXPECT_EQ(Save().upgradeLevelPower, 1);
  EXPECT_FLOAT_EQ(Save().money, 0.0f);
  EXPECT_EQ(power.txtLevel->String(), "LEVEL 2");
  EXPECT_FLOAT_EQ(Player().GetPower(), power.valueCurve.Evaluate(1.0f));
  const fl::FieldMap* event = LastUpgradeEvent();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(fl::ToText(*event->Find("upgrade_type")), "power");
  // The event carries the level as the label shows it, one above the saved number: the save holds
  // 1, the label and the event say 2.
  EXPECT_EQ(fl::ToText(*event->Find("upgrade_level")), "2");
  EXPECT_EQ(fl::ToText(*event->Find("upgrade_costs")), "99");
  EXPECT_EQ(fl::ToText(*event->Find("upgrade_withAd")), "false");
}

TEST_F(SceneProgressionTest, ButtonShowsAffordableShortOfMoneyAndAdvertisementLooks) {
  UpgradeButton& health = Upgrade("Health Upgrade");
  struct Case {
    float money;
    bool isAdButton;
    bool canBuy, canNotBuy, canAD, costs;
  };
  const float cost = static_cast<float>(health.CostAt(0));
  // Being able to pay wins over the advertisement flag: with enough money both settings give the
  // normal buy look. The flag matters only when money is short, where it replaces the blocked look
  // with the advertisement look and hides the price.
  const std::vector<Case> cases{{cost, false, true, false, false, true},
                                {cost, true, true, false, false, true},
                                {cost - 1.0f, false, false, true, false, true},
                                {cost - 1.0f, true, false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "money " << c.money << " ad " << c.isAdButton);
    Save().money = c.money;
    health.isAdButton = c.isAdButton;
    health.Refresh();
    EXPECT_EQ(health.canBuy->ActiveSelf(), c.canBuy);
    EXPECT_EQ(health.canNotBuy->ActiveSelf(), c.canNotBuy);
    EXPECT_EQ(health.canAD->ActiveSelf(), c.canAD);
    EXPECT_EQ(health.ad->ActiveSelf(), c.canAD);
    EXPECT_EQ(health.costs->ActiveSelf(), c.costs);
    EXPECT_EQ(health.txtCosts->Color(), c.canBuy ? health.colCostsCan : health.colCostsCanNot);
  }
  // Short of money, the advertisement grants one level and charges nothing.
  health.Upgrade();
  EXPECT_EQ(Save().upgradeLevelHealth, 1);
  EXPECT_FLOAT_EQ(Save().money, cost - 1.0f);
  EXPECT_EQ(UpgradeEvents("true"), 1);
  // Without the advertisement path, a click short of money does nothing.
  health.isAdButton = false;
  health.Refresh();
  health.Upgrade();
  EXPECT_EQ(Save().upgradeLevelHealth, 1);
}

TEST_F(SceneProgressionTest, LastLevelSwitchesToTheMaximumLook) {
  UpgradeButton& health = Upgrade("Health Upgrade");
  // The time of the last key is the highest level, here 2. Starting from saved level 1, a single
  // purchase reaches it.
  health.valueCurve = fl::Curve::FromPoints({{0.0f, 100.0f}, {2.0f, 300.0f}});
  Save().upgradeLevelHealth = 1;
  Save().money = 1e6f;
  health.Refresh();
  EXPECT_TRUE(health.arrow->ActiveSelf());
  health.Upgrade();
  EXPECT_EQ(Save().upgradeLevelHealth, 2);
  EXPECT_EQ(health.txtLevel->String(), "MAX LEVEL");
  EXPECT_TRUE(health.max->ActiveSelf());
  EXPECT_TRUE(health.canBuy->ActiveSelf());
  EXPECT_FALSE(health.costs->ActiveSelf());
  EXPECT_FALSE(health.arrow->ActiveSelf());
  EXPECT_FALSE(health.txtValueNow->Enabled());
  EXPECT_TRUE(health.txtValueNowMax->Enabled());
  EXPECT_EQ(health.txtValueNowMax->String(), "301.00");  // Health shows one more than its curve
  const float money = Save().money;
  // A further click at the maximum must neither raise the level nor take money, even though the
  // balance is large.
  health.Upgrade();
  EXPECT_EQ(Save().upgradeLevelHealth, 2);
  EXPECT_FLOAT_EQ(Save().money, money);

  // A curve whose last key is at 0 is at its maximum from the start.
  UpgradeButton& income = Upgrade("Income Upgrade");
  income.valueCurve = fl::Curve::Constant(25.0f);
  income.Refresh();
  EXPECT_EQ(income.txtLevel->String(), "MAX LEVEL");
  EXPECT_EQ(income.txtValueNowMax->String(), "+25%");
}

TEST_F(SceneProgressionTest, FreeButtonChargesNothingAndReportsTheCurveCost) {
  UpgradeButton& power = Upgrade("Power Upgrade");
  power.free = true;
  Save().money = 0.0f;
  power.Refresh();
  EXPECT_TRUE(power.canBuy->ActiveSelf());
  power.Upgrade();
  EXPECT_EQ(Save().upgradeLevelPower, 1);
  EXPECT_FLOAT_EQ(Save().money, 0.0f);
  // The reported cost is that of level 0, the level held before the purchase, although nothing was
  // taken from the balance.
  EXPECT_EQ(fl::ToText(*LastUpgradeEvent()->Find("upgrade_costs")), std::to_string(power.CostAt(0)));
}

TEST_F(SceneProgressionTest, UpgradeValueLookupUsesTheSavedLevelAndTheFirstButtonOfAType) {
  const UpgradeButton& power = Upgrade("Power Upgrade");
  Save().upgradeLevelPower = 3;
  // A level of -1 stands for the saved level, 3 here; any other level passed in these checks is
  // looked up directly, regardless of the save. A type that no button has gives 0.
  EXPECT_FLOAT_EQ(UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Power, -1),
                  power.valueCurve.Evaluate(3.0f));
  EXPECT_FLOAT_EQ(UpgradeButton::GetUpgradeValue(UpgradeButton::UpgradeType::Power, 7),
                  power.valueCurve.Evaluate(7.0f));
  EXPECT_EQ(UpgradeButton::GetUpgradeValue(static_cast<UpgradeButton::UpgradeType>(9), -1), 0.0f);
}

// Steps of 0.1 s instead of 1/60 s let ten seconds pass in 100 frames rather than 600.
class SceneBoostTest : public SceneProgressionTest {
 protected:
  SceneBoostTest() : SceneProgressionTest(0.1) {}
};

TEST_F(SceneBoostTest, BoostRunsCoolsDownAndIsReadyAgain) {
  for (MultiplierButton* boost : Hud().multiplierButtons) boost->Owner().SetActive(true);
  StartLevel();
  MultiplierButton& power = Boost("xPower Boost");
  EXPECT_FALSE(MultiplierButton::GetStatus(MultiplierButtonType::xPower));
  TapControl("xPower Boost");
  ASSERT_TRUE(power.IsBoostActive());
  EXPECT_TRUE(MultiplierButton::GetStatus(MultiplierButtonType::xPower));
  EXPECT_FLOAT_EQ(MultiplierButton::GetMultiplyValue(MultiplierButtonType::xPower), power.multiplyValue);
  // The countdown rounds up. About 0.3 s have passed since the tap, yet it still shows 10, and
  // later it shows 1 with roughly 0.2 s left, so 0 does not appear while the boost is running.
  EXPECT_EQ(power.CurTimer().text->String(), "10");
  EXPECT_TRUE(power.deactiveBack->ActiveSelf());
  EXPECT_FALSE(power.activeBack->ActiveSelf());

  game.RunSeconds(9.5);
  EXPECT_TRUE(power.IsBoostActive());
  EXPECT_EQ(power.CurTimer().text->String(), "1");
  game.RunSeconds(0.5);
  EXPECT_FALSE(power.IsBoostActive());
  EXPECT_TRUE(power.IsInCoolDown());
  EXPECT_FALSE(MultiplierButton::GetStatus(MultiplierButtonType::xPower));

  // A click while cooling down asks for the ad, and the reward changes nothing.
  TapControl("xPower Boost");
  EXPECT_TRUE(power.IsInCoolDown());
  EXPECT_FALSE(power.IsBoostActive());
  game.RunSeconds(5.0);
  EXPECT_FALSE(power.IsInCoolDown());
  EXPECT_TRUE(power.activeBack->ActiveSelf());
  EXPECT_FALSE(power.deactiveBack->ActiveSelf());
  TapControl("xPower Boost");
  EXPECT_TRUE(power.IsBoostActive());
}

TEST_F(SceneBoostTest, UnlimitedModeFreezesTheBoostAndEndsItWithoutCoolDown) {
  MultiplierButton& cash = Boost("xCash Boost");
  cash.Owner().SetActive(true);
  cash.CheckBoost();
  game.RunSeconds(2.0);
  const float elapsed = cash.ActiveTime();
  Hud().ActivateMultipliers();
  // Twenty seconds is longer than a boost lasts, so the unchanged active time shows that the timer
  // stands still and has not simply run out. xPower reports active as well, though its button was
  // never started.
  game.RunSeconds(20.0);
  EXPECT_TRUE(MultiplierButton::GetStatus(MultiplierButtonType::xCash));
  EXPECT_TRUE(MultiplierButton::GetStatus(MultiplierButtonType::xPower));
  EXPECT_FLOAT_EQ(cash.ActiveTime(), elapsed);
  Hud().DeActivateMultipliers();
  EXPECT_FALSE(MultiplierButton::GetStatus(MultiplierButtonType::xCash));
  game.RunSeconds(1.0);
  EXPECT_FALSE(cash.IsInCoolDown());
  EXPECT_FALSE(MultiplierButton::GetStatus(MultiplierButtonType::none));
  // The value for none is 0, not 1, so a caller has to check GetStatus before multiplying by it.
  EXPECT_EQ(MultiplierButton::GetMultiplyValue(MultiplierButtonType::none), 0.0f);
}

// Counts the arrivals of one drop.
std::shared_ptr<ArrivalEvent> Counter(int& arrivals) {
  auto event = std::make_shared<ArrivalEvent>();
  event->AddListener([&arrivals] { ++arrivals; });
  return event;
}

TEST_F(SceneProgressionTest, DelayedCoinIsTakenLaterAndFliesOnRealTimeWithTheGameClockStopped) {
  UIMoveManager& layer = *UIMoveManager::scr;
  fl::Clock::Current().SetTimeScale(0.0f);
  int arrivals = 0;
  const int first = layer.Index();
  // With a delay of 0.3 s and a flight of 0.5 s the landing is due at 0.8 s. The checks fall at
  // 0.25 s, 0.35 s, 0.70 s and 0.90 s, on either side of the take-off and of the landing.
  layer.StartMove({100.0f, 100.0f, 0.0f}, {600.0f, 1200.0f, 0.0f}, 0.5f, 0.3f, Counter(arrivals));
  game.RunSeconds(0.25);
  EXPECT_EQ(layer.Index(), first);
  game.RunSeconds(0.1);
  EXPECT_EQ(layer.Index(), first + 1);
  // The pool slot is the index modulo the pool size, taken from the value before the coin left,
  // since the index now points to the next one.
  UIMover& coin = *layer.Movers()[static_cast<std::size_t>(first % layer.count)];
  EXPECT_TRUE(coin.active);
  game.RunSeconds(0.35);
  EXPECT_EQ(arrivals, 0);
  game.RunSeconds(0.2);
  EXPECT_EQ(arrivals, 1);
  EXPECT_FALSE(coin.active);
  EXPECT_FALSE(coin.Owner().ActiveSelf());
  const fl::Vec3 landed = coin.Position();
  EXPECT_NEAR(landed.x, 600.0f, 1.0f);
  EXPECT_NEAR(landed.y, 1200.0f, 1.0f);
  fl::Clock::Current().SetTimeScale(1.0f);
}

// A coin layer of its own with a small pool, in the running game scene.
UIMoveManager& SmallLayer(fl::Scene& scene, int count) {
  fl::SceneObject& object = scene.CreateObject("Test Coin Layer");
  object.AddComponent<fl::Canvas>();
  auto& layer = object.AddComponent<UIMoveManager>();
  layer.prefObject = "Coin";
  layer.count = count;
  return layer;
}

TEST_F(SceneProgressionTest, CoinTakenOverMidFlightStillPaysItsShare) {
  UIMoveManager* gameLayer = UIMoveManager::scr;
  UIMoveManager& layer = SmallLayer(game.CurrentScene(), 5);
  UIMoveManager::scr = gameLayer;
  int firstDrop = 0;
  int secondDrop = 0;
  const auto first = Counter(firstDrop);
  const auto second = Counter(secondDrop);
  for (int i = 0; i < 5; ++i) layer.StartMove({0.0f, 0.0f, 0.0f}, {500.0f, 500.0f, 0.0f}, 0.5f, 0.0f, first);
  game.RunSeconds(0.2);
  EXPECT_EQ(firstDrop, 0);
  // The pool has five coins and all are still flying after 0.2 of 0.5 s, so these five calls must
  // reuse them. The first event fires inside the calls, before any frame runs; otherwise the share
  // of a replaced coin would be lost.
  for (int i = 0; i < 5; ++i) layer.StartMove({0.0f, 0.0f, 0.0f}, {500.0f, 500.0f, 0.0f}, 0.5f, 0.0f, second);
  EXPECT_EQ(firstDrop, 5);  // each taken-over coin landed before its new flight
  EXPECT_EQ(secondDrop, 0);
  game.RunSeconds(0.6);
  // Still 5 after the second flights end: a coin that was taken over does not pay its old event
  // again.
  EXPECT_EQ(firstDrop, 5);
  EXPECT_EQ(secondDrop, 5);
}

TEST_F(SceneProgressionTest, RewardDroppedWhileTheCoinLayerIsOffIsPaidAtOnce) {
  UIMoveManager::scr->Owner().SetActive(false);
  const float before = Save().money;
  // No frame runs between the drop and the check, so the whole amount has to be paid inside this
  // call.
  Hud().DropMoney(50.0f);
  EXPECT_FLOAT_EQ(Save().money, before + 50.0f);
  UIMoveManager::scr->Owner().SetActive(true);
}

TEST_F(SceneProgressionTest, CoinPoolBelowOneIsLoggedOnceAndPaysAtOnce) {
  UIMoveManager* gameLayer = UIMoveManager::scr;
  // With a pool size of 0 there is no coin to fly and no valid modulo for a slot, so StartMove
  // must fire the event itself. Two calls pay twice but leave only one log entry.
  UIMoveManager& layer = SmallLayer(game.CurrentScene(), 0);
  UIMoveManager::scr = gameLayer;
  int arrivals = 0;
  const auto event = Counter(arrivals);
  layer.StartMove({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, 0.5f, 0.0f, event);
  layer.StartMove({0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, 0.5f, 0.0f, event);
  game.RunFrames(2);
  EXPECT_EQ(arrivals, 2);
  int errors = 0;
  for (const auto& entry : game.Logs().Entries())
    if (entry.message.find("coin pool size 0") != std::string::npos) ++errors;
  EXPECT_EQ(errors, 1);
}

TEST_F(SceneProgressionTest, CoinWithTheSameStartAndEndStaysAndLandsAfterItsDuration) {
  UIMoveManager& layer = *UIMoveManager::scr;
  int arrivals = 0;
  const int index = layer.Index();
  layer.StartMove({300.0f, 300.0f, 0.0f}, {300.0f, 300.0f, 0.0f}, 0.5f, 0.0f, Counter(arrivals));
  UIMover& coin = *layer.Movers()[static_cast<std::size_t>(index % layer.count)];
  // A path of zero length has no direction to bend along, so the middle point must be the start
  // itself; dividing by the zero length would give NaN positions.
  EXPECT_EQ(coin.Mid(), fl::Vec3(300.0f, 300.0f, 0.0f));
  game.RunSeconds(0.45);
  EXPECT_EQ(arrivals, 0);
  EXPECT_NEAR(coin.Position().x, 300.0f, 0.5f);
  game.RunSeconds(0.1);
  EXPECT_EQ(arrivals, 1);
}

}  // namespace
