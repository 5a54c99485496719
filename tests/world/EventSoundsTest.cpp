// The event sounds and the music through the real game: the coins of a reward climbing in
// pitch, the stingers as their panels open (ducking the music), the hit taken, the boss's
// entrance and the songs that follow the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/FadeScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/audio/Audio.h"
#include "platform/content/Curve.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "progression/GlobalSettings.h"
#include "tests/support/GameHarness.h"
#include "world/EventSounds.h"

using namespace StandardAssets;

namespace {

bool MenuShown(fl::test::GameHarness& game) {
  fl::SceneObject* menu = game.InScene(1) ? game.CurrentScene().Find("Menu Panel") : nullptr;
  return menu && menu->ActiveInHierarchy() && FadeScript::fadeScript && !FadeScript::fadeScript->animate &&
         EventSounds::Current();
}

std::vector<fl::PlayedSound> PlayedOf(const std::string& clip) {
  std::vector<fl::PlayedSound> out;
  for (const fl::PlayedSound& p : fl::Audio::Recorder()->Played())
    if (p.clip == clip) out.push_back(p);
  return out;
}

// Runs frames and mixes each frame's sound, as a device would pull it.
void RunWithSound(fl::test::GameHarness& game, int frames) {
  std::vector<float> out(2 * 800);
  for (int i = 0; i < frames; ++i) {
    game.RunFrames(1);
    fl::Audio::Recorder()->Render(out.data(), 800);
  }
}

void TapControl(fl::test::GameHarness& game, const char* name) {
  fl::SceneObject* o = game.CurrentScene().Find(name);
  ASSERT_NE(o, nullptr) << name;
  const fl::Rect r = o->GetComponent<fl::UiRect>()->ScreenRect();
  game.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
}

// From the menu into a level with the start button.
void StartLevel(fl::test::GameHarness& game) {
  ASSERT_TRUE(game.RunUntil([&] { return MenuShown(game); }, 900));
  EXPECT_EQ(fl::Audio::Mixer().CurrentMusic(), "menu");
  fl::Audio::Recorder()->Clear();
  TapControl(game, "Start Button");
  ASSERT_TRUE(game.RunUntil([] { return SA::IsGame(); }, 30));
  EXPECT_EQ(PlayedOf("button").size(), 1u) << "the start button's press";
}

TEST(SceneEventSounds, TheFiveCoinsOfARewardClimbInPitchStepByStep) {
  fl::test::GameHarness game;
  StartLevel(game);
  game.RunFrames(2);
  EXPECT_EQ(fl::Audio::Mixer().CurrentMusic(), "fight");
  EnemyController* enemy = EnemyManager::scr->CurrentEnemy();
  ASSERT_NE(enemy, nullptr);
  enemy->TakeHit(1e9f);
  ASSERT_TRUE(game.RunUntil([] { return PlayedOf("coin").size() >= 5; }, 180));
  game.RunFrames(30);
  const std::vector<fl::PlayedSound> coins = PlayedOf("coin");
  ASSERT_EQ(coins.size(), 5u) << "one sound per coin";
  const EventSounds::Entry& entry = EventSounds::Current()->entries[1];
  ASSERT_EQ(entry.pitchSteps.size(), 5u);
  for (std::size_t i = 0; i < coins.size(); ++i) {
    EXPECT_NEAR(coins[i].pitch, std::exp2(entry.pitchSteps[i] / 12.0f), 1e-4f) << "coin " << i;
    if (i > 0) {
      EXPECT_GT(coins[i].pitch, coins[i - 1].pitch) << "coin " << i << " is higher than the one before";
      EXPECT_GE(coins[i].frame, coins[i - 1].frame) << "in the order they land";
    }
  }

  // The next reward starts the ladder again from its foot.
  ASSERT_TRUE(game.RunUntil(
      [] {
        return EnemyManager::scr->CurrentEnemy() != nullptr && !EnemyManager::scr->CurrentEnemy()->IsDead();
      },
      600));
  fl::Audio::Recorder()->Clear();
  EnemyManager::scr->CurrentEnemy()->TakeHit(1e9f);
  ASSERT_TRUE(game.RunUntil([] { return !PlayedOf("coin").empty(); }, 180));
  EXPECT_NEAR(PlayedOf("coin")[0].pitch, std::exp2(entry.pitchSteps[0] / 12.0f), 1e-4f);
}

struct StingerCase {
  const char* name;
  bool win;
  const char* panel;
  const char* clip;
};

class SceneEventSoundsStinger : public ::testing::TestWithParam<StingerCase> {};

// The stinger sounds in the frame its panel opens, not before, and the music makes way for it
// and comes back once it has rung out; the level's music stays until the scene goes.
TEST_P(SceneEventSoundsStinger, SoundsAsItsPanelOpensAndDucksTheMusic) {
  fl::test::GameHarness game;
  StartLevel(game);
  game.RunFrames(5);
  fl::Audio::Recorder()->Clear();
  SA::EndGame(GetParam().win, GetParam().win ? 0.5f : 1.0f, false, true);
  fl::SceneObject* panel = nullptr;
  for (int frame = 0; frame < 120 && !(panel && panel->ActiveInHierarchy()); ++frame) {
    EXPECT_TRUE(PlayedOf(GetParam().clip).empty()) << "before the panel opens";
    game.RunFrames(1);
    panel = game.CurrentScene().Find(GetParam().panel);
  }
  ASSERT_TRUE(panel && panel->ActiveInHierarchy());
  EXPECT_EQ(PlayedOf(GetParam().clip).size(), 1u) << "in the frame the panel opened";
  EXPECT_TRUE(fl::Audio::Mixer().Ducking());
  EXPECT_EQ(fl::Audio::Mixer().CurrentMusic(), "fight");
  RunWithSound(game, 120);
  EXPECT_FALSE(fl::Audio::Mixer().Ducking()) << "the stinger has rung out";
  EXPECT_EQ(fl::Audio::Mixer().CurrentMusic(), "fight") << SA::IsGame() << " " << game.InScene(1);
  EXPECT_EQ(PlayedOf(GetParam().clip).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, SceneEventSoundsStinger,
                         ::testing::Values(StingerCase{"Win", true, "Win Panel", "win"},
                                           StingerCase{"Lose", false, "Lose Panel", "lose"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every strike that lands on the player's fighter adds the hit-taken layer in its frame; the
// fighter, not fighting back, takes strikes until it falls.
TEST(SceneEventSounds, AHitTakenSoundsInTheFrameOfEveryEnemyStrikeThatLands) {
  fl::test::GameHarness game;
  StartLevel(game);
  PlayerController& player = *PlayerController::scr;
  int landed = 0;
  for (int frame = 0; frame < 1800 && !player.IsDead(); ++frame) {
    const std::size_t layers = PlayedOf("hitTaken").size();
    const float health = player.GetCurrentHealth();
    game.RunFrames(1);
    const bool hit = player.GetCurrentHealth() < health;
    landed += hit ? 1 : 0;
    EXPECT_EQ(PlayedOf("hitTaken").size() - layers, hit ? 1u : 0u) << "frame " << frame;
  }
  EXPECT_TRUE(player.IsDead());
  EXPECT_GT(landed, 2);
}

TEST(SceneEventSounds, ABossIsAnnouncedOnceAndFoughtToItsOwnMusic) {
  fl::test::GameHarness game;
  ASSERT_TRUE(game.RunUntil([] { return SA::SaveData != nullptr; }, 60));
  SA::SaveData->enemyIndex = 10;
  StartLevel(game);
  ASSERT_TRUE(EnemyManager::scr->CurrentEnemy()->IsBoss());
  game.RunFrames(2);
  EXPECT_EQ(PlayedOf("bossEntrance").size(), 1u);
  EXPECT_EQ(fl::Audio::Mixer().CurrentMusic(), "boss");
  game.RunFrames(60);
  EXPECT_EQ(PlayedOf("bossEntrance").size(), 1u) << "once per boss";
}

}  // namespace
