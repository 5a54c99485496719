// The pause of a level (its button, Escape and a lost focus), the keys of a release build,
// and hold-to-strike, through the real game scene.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/GamePause.h"
#include "framework/PanelManager.h"
#include "framework/PlayerSettings.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "tests/support/GameHarness.h"

using StandardAssets::GamePause;
using StandardAssets::PanelManager;
using StandardAssets::PanelType;
using StandardAssets::PlayerSettings;
using StandardAssets::SA;

namespace {

// The game scene on its menu, with the tutorials done so that a level is a plain fight.
class ScenePause : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerSettings::Reset();
    ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && PanelManager::manager; }, 600));
    SA::SaveData->tapTutCompleted = true;
    SA::SaveData->upgradeTutCompleted = true;
    game.RunFrames(30);
  }
  void TearDown() override { PlayerSettings::Reset(); }

  void Press(const char* name) {
    fl::SceneObject* o = game.CurrentScene().Find(name);
    ASSERT_NE(o, nullptr) << name;
    const fl::Rect r = o->GetComponent<fl::UiRect>()->ScreenRect();
    game.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    game.RunFrames(3);
  }
  void Key(fl::Key key) {
    game.Backend().PressKey(key);
    game.RunFrames(2);
  }
  bool Shown(PanelType type) { return PanelManager::manager->IsShown(type); }
  // Starts a level and runs until the fighter stands at its first enemy.
  void StartLevel() {
    Press("Start Button");
    ASSERT_TRUE(SA::IsGame());
    ASSERT_TRUE(
        game.RunUntil([&] { return PlayerController::scr && !PlayerController::scr->IsMoving(); }, 600));
  }

  fl::test::GameHarness game;
};

TEST_F(ScenePause, ThePauseStopsTheGameClockAndTheFightUntilResumed) {
  StartLevel();
  fl::Clock& clock = game.Engine().GetClock();
  auto* enemy = EnemyManager::scr->CurrentEnemy();
  ASSERT_NE(enemy, nullptr);
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Escape" : "the pause button");
    if (byKey) {
      Key(fl::Key::Escape);
    } else {
      Press("Pause Button");
    }
    ASSERT_TRUE(Shown(PanelType::pause));
    EXPECT_FALSE(Shown(PanelType::game));
    EXPECT_TRUE(GamePause::IsPaused());
    EXPECT_TRUE(game.Engine().Pacing().idle);
    const double gameTime = clock.Time(), realTime = clock.RealTime();
    const float punchTime = enemy->GetPunchTime();
    const float health = PlayerController::scr->GetCurrentHealth();
    // Taps on the panel strike nothing; five seconds pass on real time only.
    Press("Pause Title");
    game.RunSeconds(5.0);
    EXPECT_EQ(clock.Time(), gameTime);
    EXPECT_GT(clock.RealTime(), realTime + 4.9);
    EXPECT_EQ(enemy->GetPunchTime(), punchTime) << "the enemy's attack timer stands still";
    EXPECT_EQ(PlayerController::scr->GetCurrentHealth(), health);
    EXPECT_TRUE(PlayerController::scr->canPunch) << "no strike was asked for";

    if (byKey) {
      Key(fl::Key::Escape);
    } else {
      Press("Resume Button");
    }
    EXPECT_FALSE(Shown(PanelType::pause));
    EXPECT_TRUE(Shown(PanelType::game));
    EXPECT_FALSE(GamePause::IsPaused());
    EXPECT_FALSE(game.Engine().Pacing().idle);
    EXPECT_EQ(clock.TimeScale(), 1.0f);
    game.RunFrames(30);
    EXPECT_GT(clock.Time(), gameTime + 0.4);
  }
}

TEST_F(ScenePause, LosingFocusInALevelOpensThePausePanelWhichStaysWhenFocusReturns) {
  StartLevel();
  const double gameTime = game.Engine().GetClock().Time();
  game.Backend().SetFocused(false);
  game.RunFrames(10);
  EXPECT_TRUE(Shown(PanelType::pause));
  EXPECT_TRUE(fl::Audio::Mixer().Muted());
  const double pausedAt = game.Engine().GetClock().Time();
  EXPECT_LE(pausedAt - gameTime, 2.0 / 60.0);
  game.Backend().SetFocused(true);
  game.RunFrames(10);
  EXPECT_TRUE(Shown(PanelType::pause)) << "the player resumes, not the focus";
  EXPECT_FALSE(fl::Audio::Mixer().Muted());
  EXPECT_EQ(game.Engine().GetClock().Time(), pausedAt);
  Press("Resume Button");
  game.RunFrames(10);
  EXPECT_GT(game.Engine().GetClock().Time(), pausedAt);

  // On the menu a lost focus holds the game still without a panel, until focus returns.
  PanelManager::manager->MenuPanel();
  SA::SetIsGame(false);
  game.Backend().SetFocused(false);
  game.RunFrames(5);
  EXPECT_TRUE(GamePause::IsPaused());
  EXPECT_FALSE(Shown(PanelType::pause));
  game.Backend().SetFocused(true);
  game.RunFrames(5);
  EXPECT_FALSE(GamePause::IsPaused());
}

TEST_F(ScenePause, EscapeOnTheMenuAsksWhetherToQuit) {
  Key(fl::Key::Escape);
  EXPECT_TRUE(Shown(PanelType::quit));
  EXPECT_FALSE(Shown(PanelType::menu));
  Key(fl::Key::Escape);
  EXPECT_TRUE(Shown(PanelType::menu)) << "Escape again keeps playing";
  Key(fl::Key::Escape);
  Press("Quit No Button");
  EXPECT_TRUE(Shown(PanelType::menu));
  EXPECT_FALSE(game.Engine().QuitRequested());
  Key(fl::Key::Escape);
  Press("Quit Yes Button");
  EXPECT_TRUE(game.Engine().QuitRequested());
}

// A release build (the shipped settings): no developer panel, Space starts the level and
// strikes like a tap, and no key changes the money.
TEST_F(ScenePause, InAReleaseBuildSpaceTapsAndNoKeyChangesMoney) {
  ASSERT_FALSE(SA::IsDevelopment());
  fl::SceneObject* dev = game.CurrentScene().Find("Dev Button");
  EXPECT_TRUE(dev == nullptr || !dev->ActiveInHierarchy());
  SA::SaveData->money = 50.0f;
  Key(fl::Key::Space);
  ASSERT_TRUE(SA::IsGame()) << "Space pressed the start button";
  ASSERT_TRUE(game.RunUntil([&] { return !PlayerController::scr->IsMoving(); }, 600));
  game.RunFrames(60);
  auto* player = PlayerController::scr;
  ASSERT_TRUE(player->canPunch);
  for (fl::Key key : {fl::Key::Space, fl::Key::I, fl::Key::A, fl::Key::Enter}) {
    game.Backend().PressKey(key);
    game.RunFrames(1);
    if (key == fl::Key::Space || key == fl::Key::Enter) {
      EXPECT_FALSE(player->canPunch) << "a strike began";
    }
    game.RunFrames(60);
  }
  EXPECT_GE(SA::SaveData->money, 50.0f);
  EXPECT_LT(SA::SaveData->money, 10000.0f) << "no developer money";
}

TEST(ScenePauseDevelopment, TheDevelopmentSwitchBringsTheDeveloperPanelAndKeys) {
  StandardAssets::SettingsData::SetDevelopmentSwitch(true);
  {
    fl::test::GameHarness game;
    ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && PanelManager::manager; }, 600));
    game.RunFrames(30);
    EXPECT_TRUE(SA::IsDevelopment());
    fl::SceneObject* dev = game.CurrentScene().Find("Dev Button");
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(dev->ActiveInHierarchy());
    const float money = SA::SaveData->money;
    game.Backend().PressKey(fl::Key::Space);
    game.RunFrames(2);
    EXPECT_EQ(SA::SaveData->money, money + 10000.0f);
    EXPECT_FALSE(SA::IsGame()) << "in development Space is the money key, not a tap";
  }
  StandardAssets::SettingsData::SetDevelopmentSwitch(false);
}

// Hold-to-strike: a held pointer strikes again as soon as each cool-down has passed; without
// the setting a held pointer strikes once.
TEST_F(ScenePause, AHeldPointerStrikesAtTheCoolDownRate) {
  StartLevel();
  auto* player = PlayerController::scr;
  // The cool-down in frames, summed as the fighter sums it.
  int coolDownFrames = 0;
  for (float waited = 0.0f; waited < player->hitDelay; waited += static_cast<float>(1.0 / 60.0))
    ++coolDownFrames;
  ASSERT_GE(coolDownFrames, 1);
  for (const bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "hold-to-strike on" : "hold-to-strike off");
    ASSERT_TRUE(game.RunUntil(
        [&] {
          auto* enemy = EnemyManager::scr->CurrentEnemy();
          return !player->IsMoving() && enemy && !enemy->IsDead() && player->canPunch;
        },
        1200));
    PlayerSettings::SetHoldToStrike(hold);
    const fl::Vec2 spot{100.0f, 300.0f};
    game.Backend().PressPointer(spot);
    std::vector<int> strikeFrames;
    for (int frame = 0; frame < 6 * coolDownFrames + 2; ++frame) {
      const int stepBefore = player->ComboStep();
      game.RunFrames(1);
      auto* enemy = EnemyManager::scr->CurrentEnemy();
      if (player->IsMoving() || !enemy || enemy->IsDead()) break;
      // Each strike moves the combo on by one step.
      if (player->ComboStep() != stepBefore && player->ComboStep() != 0) strikeFrames.push_back(frame);
      // A strike begins in the frame its cool-down ends, so the fighter is never left ready.
      if (hold && !strikeFrames.empty()) {
        EXPECT_FALSE(player->canPunch) << "frame " << frame;
      }
    }
    game.Backend().ReleasePointer(spot);
    game.RunFrames(1);
    if (!hold) {
      EXPECT_EQ(strikeFrames.size(), 1u);
      continue;
    }
    ASSERT_GE(strikeFrames.size(), 3u);
    for (std::size_t i = 1; i < strikeFrames.size(); ++i)
      EXPECT_EQ(strikeFrames[i] - strikeFrames[i - 1], coolDownFrames) << "strike " << i;
  }
}

}  // namespace
