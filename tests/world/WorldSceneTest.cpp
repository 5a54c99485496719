/*
 * Runs the whole game through the test harness until the fight scene has its arena, then checks
 * the arena, effects and sounds against the content files. The helpers at the top are of two
 * kinds: conditions passed to RunUntil, and readers that take the expected values from the same
 * JSON the game uses, so changed content does not break the tests. The managers are reached
 * through their static pointers, which may be null until the scene has started them, so each test
 * waits for readiness first.
 */
#include <gtest/gtest.h>

#include <set>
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
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SkyMaterial.h"
#include "tests/support/GameHarness.h"
#include "world/EnvironmentManager.h"
#include "world/EnvironmentScript.h"
#include "world/ParticleManager.h"
#include "world/SoundManager.h"

using namespace StandardAssets;

namespace {

// The manager pointer is tested before curEnv, so this can be polled from the first frame, before
// the scene exists.
bool ArenaReady() { return EnvironmentManager::scr && EnvironmentManager::scr->curEnv; }

// Stricter than ArenaReady: the panels must have started and the fade must be over before a test
// calls StartGame.
bool SceneOneSettled() {
  return ArenaReady() && PanelManager::manager && PanelManager::manager->IsStarted() &&
         FadeScript::fadeScript && !FadeScript::fadeScript->animate;
}

// The set names in play order and the horizon colour of one set, from the content.
std::vector<std::string> SetNames() {
  std::vector<std::string> out;
  const auto json = fl::Resources::LoadJson("Environments/Sets", nullptr);
  for (const auto& n : json->at("sets")) out.push_back(n.get<std::string>());
  return out;
}
fl::Color Horizon(const std::string& set) {
  const fl::ContentReader r(set, *fl::Resources::LoadJson("Environments/" + set, nullptr));
  return r.Child("sky").Color("horizon");
}
// Counts the distinct pieces listed for a set; the arena holds three objects for each, which the
// caller multiplies in.
int PieceCount(const std::string& set) {
  return static_cast<int>(fl::Resources::LoadJson("Environments/" + set, nullptr)->at("pieces").size());
}

class SceneWorldArena : public ::testing::TestWithParam<int> {};

TEST_P(SceneWorldArena, StartsUnderTheFirstEnemyWithTheSetOfTheSavedLevel) {
  const int level = GetParam();
  fl::test::GameHarness game;
  ASSERT_TRUE(game.RunUntil([] { return SA::SaveData != nullptr; }, 60));
  // The level has to be written after the save data appears and before the arena is built, because
  // the arena picks its set from it.
  SA::SaveData->level = level;
  ASSERT_TRUE(game.RunUntil(ArenaReady, 600));
  EnvironmentManager& env = *EnvironmentManager::scr;
  const std::vector<std::string> sets = SetNames();
  // Levels wrap around the list: with two sets, level 2 would use index 0 again.
  const std::string set = sets[static_cast<std::size_t>(level) % sets.size()];

  EXPECT_EQ(env.activeEnv.size() + env.deactiveEnv.size(), static_cast<std::size_t>(3 * PieceCount(set)));
  // Two pieces are in use at a time, the one underfoot and the one ahead; the rest wait switched
  // off in deactiveEnv.
  EXPECT_EQ(env.activeEnv.size(), 2u);
  EXPECT_EQ(EnvironmentManager::CurrentSky().horizon, Horizon(set));
  const fl::SkyMaterial* sky = fl::SkyMaterial::Find(game.Engine());
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->horizon, Horizon(set));
  for (fl::SceneObject* piece : env.deactiveEnv) EXPECT_FALSE(piece->ActiveSelf());

  const EnemyController* enemy = EnemyManager::scr->CurrentEnemy();
  ASSERT_NE(enemy, nullptr);
  const fl::Vec3 first = env.oldEnv->GetTransform().Position();
  // The first piece starts one enemy distance before the current enemy on the z axis.
  EXPECT_FLOAT_EQ(first.z, enemy->GetTransform().Position().z - EnemyManager::scr->distBetweenEnemies);
  EXPECT_EQ(first.x, 0.0f);
  const fl::Vec3 end = env.oldEnv->GetComponent<EnvironmentScript>()->endP->Position();
  // Pieces join end to start: the next one stands where the end point of the first lies, within
  // rounding.
  EXPECT_NEAR(glm::length(env.curEnv->GetTransform().Position() - end), 0.0f, 1e-4f);
  EXPECT_EQ(game.Logs().Count(fl::LogLevel::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, SceneWorldArena, ::testing::Values(0, 1, 2));

TEST(SceneWorld, EveryEffectTypeAndSoundTypeHasItsEntry) {
  fl::test::GameHarness game;
  ASSERT_TRUE(game.RunUntil(ArenaReady, 600));
  // A set, so that two entries of one type count once and the size comparison below shows that no
  // type is left out.
  std::set<ParticleManager::ParticleType> types;
  for (const auto& c : ParticleManager::scr->particleClasses) {
    EXPECT_NE(c.particleSystem, nullptr) << c.name;
    EXPECT_EQ(c.name, ParticleManager::ParticleTypeName(c.particleType));
    types.insert(c.particleType);
  }
  EXPECT_EQ(types.size(), ParticleManager::kParticleTypeNames.size());
  const SoundManager* sounds = game.CurrentScene().FindComponent<SoundManager>();
  ASSERT_NE(sounds, nullptr);
  EXPECT_EQ(sounds->soundCounts, 8);
  for (std::size_t i = 0; i < SoundManager::kSoundTypeNames.size(); ++i) {
    // A type counts as served when at least one entry carries it with a non-empty audioClip;
    // entries without clips do not help.
    bool served = false;
    for (const auto& s : sounds->sounds)
      served |= static_cast<std::size_t>(s.sound) == i && !s.audioClip.empty();
    EXPECT_TRUE(served) << SoundManager::kSoundTypeNames[i];
  }
}

TEST(SceneWorld, FightPlaysStrikeSoundsAndSparksAndTheArenaRecyclesAsTheFighterRunsOn) {
  fl::test::GameHarness game;
  ASSERT_TRUE(game.RunUntil(SceneOneSettled, 600));
  // Drops what was played on the way to this point, so the strike counts cover the fight alone.
  fl::Audio::Recorder()->Clear();
  EnvironmentManager& env = *EnvironmentManager::scr;
  // Both pieces are remembered before the fight, to follow them through one recycling.
  fl::SceneObject* firstUnderfoot = env.oldEnv;
  fl::SceneObject* firstAhead = env.curEnv;
  PanelManager::manager->StartGame();
  PlayerController::scr->SetImmortal();
  PlayerController::scr->SetAutoHit();

  // Gathered on each poll and never cleared, since sparks seen during the fight may have died out
  // by the time the arena recycles.
  bool sparked = false;
  const bool recycled = game.RunUntil(
      [&] {
        for (const auto& c : ParticleManager::scr->particleClasses)
          sparked |= c.particleSystem->AliveCount() > 0;
        return env.oldEnv != firstUnderfoot;
      },
      60 * 120);
  ASSERT_TRUE(recycled) << "fighter at z " << PlayerController::scr->GetTransform().Position().z;
  EXPECT_EQ(env.oldEnv, firstAhead) << "the piece ahead becomes the one underfoot";
  EXPECT_FALSE(firstUnderfoot->ActiveSelf());
  EXPECT_EQ(env.deactiveEnv.back(), firstUnderfoot) << "the recycled piece waits at the back of the pool";
  EXPECT_EQ(env.activeEnv.size(), 2u);
  EXPECT_TRUE(sparked);

  const auto& played = fl::Audio::Recorder()->Played();
  // rfind with position 0 matches at the start of the name only, so this counts clips whose names
  // begin with punch or kick.
  int strikes = 0;
  for (const auto& p : played)
    strikes += p.clip.rfind("punch", 0) == 0 || p.clip.rfind("kick", 0) == 0 ? 1 : 0;
  EXPECT_GT(strikes, 5);
  // A clip that only one type plays never starts twice within that type's 0.08 s block
  // (five frames at 60 per second).
  for (const char* clip : {"punch4", "punch5", "kick1", "kick2"}) {
    // Far enough back that the first play passes even at frame 0: 0 + 1000 is well over 5.
    std::int64_t last = -1000;
    for (const auto& p : played) {
      if (p.clip != clip) continue;
      // The block of 0.08 s is 4.8 frames at 60 per second, so the next start can come on the
      // fifth frame at the earliest.
      EXPECT_GE(p.frame - last, 5) << clip;
      last = p.frame;
    }
  }
  EXPECT_EQ(game.Logs().Count(fl::LogLevel::Error), 0);
}

}  // namespace
