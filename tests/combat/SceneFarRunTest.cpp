// The start of a fight far from the world's zero plays as it does near it: the run to the next
// enemy, the camera's follow and every placement, frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "combat/CameraController.h"
#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/FadeScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/content/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "progression/GlobalSettings.h"
#include "tests/support/GameHarness.h"

using namespace StandardAssets;

namespace {

// Saved level 1 near the world's zero; 100,000 stands about 6 million units out, where a float
// resolves half a unit, and 1,000,000 about 60 million, where it resolves 4.
constexpr int kLevels[] = {1, 100000, 1000000};
constexpr int kFrames = 420;

// One frame of the fight, every place taken relative to where the rules put the first enemy.
struct Frame {
  glm::dvec3 fighter, rig, camera, enemy;
  int enemyOffset = 0;  // the current enemy's queue index less the first's
  float enemyHealth = 0.0f;
  bool moving = false;
};

bool WriteSave(fl::test::GameHarness& game, const SaveData& record) {
  return fl::support::WriteSaveRecord(game.DataFolder(), record);
}

bool Ready() {
  return PanelManager::manager && PanelManager::manager->IsStarted() && FadeScript::fadeScript &&
         !FadeScript::fadeScript->animate && EnemyManager::scr && EnemyManager::scr->IsStarted() &&
         PlayerController::scr && PlayerController::scr->IsStarted() && CameraController::scr;
}

// The first enemy of `level`, as the game counts the enemies of the levels before it.
int FirstEnemyOf(int level) {
  fl::test::GameHarness game;
  if (!WriteSave(game, fl::support::PlayedRecord(level, 1))) return -1;
  if (!game.RunUntil([] { return GlobalSettings::scr != nullptr; }, 3000)) return -1;
  return GlobalSettings::scr->GetPreviousMaxEnemyNumber() + 1;
}

// Plays the start of a fight from a save at `level`: the fighter strikes on its own, the first
// enemy falls to the first strike, the fighter runs to the next and strikes it. The enemies'
// stats are set alike at every level (and the fighter cannot die), so that the fights differ
// in nothing but where they stand.
std::vector<Frame> PlayStart(int level) {
  const int first = FirstEnemyOf(level);
  EXPECT_GT(first, 0);
  fl::test::GameHarness game;
  EXPECT_TRUE(WriteSave(game, fl::support::PlayedRecord(level, first)));
  if (!game.RunUntil(Ready, 900)) {
    ADD_FAILURE() << "the game scene did not start";
    return {};
  }
  PanelManager::manager->StartGame();
  game.RunFrames(1);
  EXPECT_TRUE(SA::IsGame());
  PlayerController& player = *PlayerController::scr;
  EnemyManager& queue = *EnemyManager::scr;
  player.SetImmortal();
  player.SetAutoHit();
  // Start-up draws from the shared random source by level (the arena, say); from here on the
  // strikes draw the same clips at every level.
  fl::Random::Seed(1);
  EnemyController* seen = queue.CurrentEnemy();
  if (!seen) {
    ADD_FAILURE() << "no enemy in line";
    return {};
  }
  EXPECT_EQ(seen->GetQueueIndex(), first);
  seen->SetStats(0.5f, 0.0f, 1000.0f);
  const double spacing = queue.distBetweenEnemies;
  // Where the rules put an enemy: its index times the spacing, along z.
  auto rulePlace = [&](int index) { return glm::dvec3(0.25, 0.0, spacing * (double(index) + 1.0)); };
  const glm::dvec3 ref = rulePlace(first);
  const fl::Camera* camera = fl::Camera::Main();
  std::vector<Frame> frames;
  for (int i = 0; i < kFrames; ++i) {
    game.RunFrames(1);
    EnemyController* enemy = queue.CurrentEnemy();
    if (!enemy) {
      ADD_FAILURE() << "frame " << i << ": no enemy in line";
      return frames;
    }
    if (enemy != seen) {
      seen = enemy;
      enemy->SetStats(1e6f, 0.0f, 1000.0f);
    }
    Frame f;
    f.fighter = player.GetTransform().PrecisePosition() - ref;
    f.rig = CameraController::scr->GetTransform().PrecisePosition() - ref;
    f.camera = camera ? camera->DrawingOrigin() - ref : glm::dvec3(0.0);
    f.enemy = enemy->GetTransform().PrecisePosition() - rulePlace(enemy->GetQueueIndex());
    f.enemyOffset = enemy->GetQueueIndex() - first;
    f.enemyHealth = enemy->GetCurrentHealth();
    f.moving = player.IsMoving();
    frames.push_back(f);
  }
  return frames;
}

}  // namespace

TEST(SceneFarRunTest, TheRunTheFollowAndThePlacementsFarOutAreThoseNearZero) {
  std::vector<std::vector<Frame>> plays;
  for (const int level : kLevels) plays.push_back(PlayStart(level));
  const std::vector<Frame>& near = plays[0];
  ASSERT_EQ(near.size(), static_cast<size_t>(kFrames));
  // The fixture shows what it should: a run to the next enemy that ends, then strikes on it.
  int runFrames = 0;
  for (const Frame& f : near) runFrames += f.moving;
  ASSERT_GT(runFrames, 20);
  ASSERT_FALSE(near.back().moving);
  ASSERT_EQ(near.back().enemyOffset, 1);
  ASSERT_LT(near.back().enemyHealth, 1e6f) << "the fighter did not strike after the run";
  for (size_t l = 1; l < plays.size(); ++l) {
    SCOPED_TRACE("saved level " + std::to_string(kLevels[l]));
    const std::vector<Frame>& far = plays[l];
    ASSERT_EQ(far.size(), near.size());
    double worst = 0.0;
    int wrongFrames = 0, ruleFrames = 0, misplaced = 0;
    for (size_t i = 0; i < far.size(); ++i) {
      const Frame &a = near[i], &b = far[i];
      // The rules: the same enemy, the same health and the run arriving on the same frame.
      if (b.enemyOffset != a.enemyOffset || b.enemyHealth != a.enemyHealth || b.moving != a.moving) {
        if (ruleFrames++ == 0)
          ADD_FAILURE() << "frame " << i << ": the fight's rules came out otherwise: enemy +" << b.enemyOffset
                        << " (near +" << a.enemyOffset << "), health " << b.enemyHealth << " ("
                        << a.enemyHealth << "), running " << b.moving << " (" << a.moving << ")";
      }
      // The enemy stands exactly where the rules put it.
      if (glm::length(b.enemy) > 1e-6 && misplaced++ == 0)
        ADD_FAILURE() << "frame " << i << ": the enemy stands " << glm::length(b.enemy)
                      << " m from its place by the rules";
      const double gap = std::max(
          {glm::length(b.fighter - a.fighter), glm::length(b.rig - a.rig), glm::length(b.camera - a.camera)});
      worst = std::max(worst, gap);
      if (gap > 1e-3) ++wrongFrames;
    }
    EXPECT_EQ(ruleFrames, 0);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(wrongFrames, 0) << "the largest gap to level 1: " << worst << " m";
    std::printf("saved level %d: %d frames, the largest gap to level 1 %.2e m\n", kLevels[l],
                static_cast<int>(far.size()), worst);
  }
}
