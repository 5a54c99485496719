// The fight stepped headless through the real game scene: combo, lost taps, damage, death,
// enemy stats and labels, the attack timer, the line after a beaten enemy, camera rig.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "combat/CameraController.h"
#include "combat/CameraShake.h"
#include "combat/EnemyController.h"
#include "combat/EnemyManager.h"
#include "combat/PlayerController.h"
#include "framework/FadeScript.h"
#include "framework/PanelManager.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/anim/Animator.h"
#include "platform/anim/CharacterBody.h"
#include "platform/anim/RagdollCharacter.h"
#include "platform/content/Curve.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Rotation.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Shape.h"
#include "platform/ui/Text.h"
#include "progression/GlobalSettings.h"
#include "progression/MultiplierButton.h"
#include "progression/UIManager.h"
#include "tests/support/GameHarness.h"

using namespace StandardAssets;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class SceneCombatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.RunUntil(
        [] {
          return PanelManager::manager && PanelManager::manager->IsStarted() && FadeScript::fadeScript &&
                 !FadeScript::fadeScript->animate && EnemyManager::scr && EnemyManager::scr->IsStarted() &&
                 PlayerController::scr && PlayerController::scr->IsStarted();
        },
        900));
    ASSERT_NE(Enemy(), nullptr);
  }

  static PlayerController& Player() { return *PlayerController::scr; }
  static EnemyController* Enemy() { return EnemyManager::scr->CurrentEnemy(); }

  // Starts the level the way the menu's control does.
  void StartLevel() {
    PanelManager::manager->StartGame();
    game.RunFrames(1);
    ASSERT_TRUE(SA::IsGame());
  }

  // A fight that cannot end by itself: the fighter takes no damage, the enemy cannot fall.
  void EndlessFight() {
    Player().SetImmortal();
    Enemy()->SetStats(1e6f, 1.0f, 1000.0f);
  }

  // A tap on the play field, away from the controls.
  void TapField() { game.Tap(fl::Vec2(225.0f, 420.0f)); }

  // Pacing: enemies per level constant, so that earlier levels hold `perLevel` each.
  static void SetLevel(int level, float perLevel) {
    GlobalSettings::scr->enemyNumberPerLevel = fl::Curve::Constant(perLevel);
    SA::SaveData->level = level;
  }

  std::optional<SaveData> SavedRecord() {
    std::ifstream in(game.DataFolder() / "save.data", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SaveFile::Decode(bytes);
  }

  fl::test::GameHarness game;
};

// Enemies waiting in the pool keep their ragdolls off, so only the fighter and the enemies
// placed on the street take part in the physics world; a placed enemy's ragdoll is on.
TEST_F(SceneCombatTest, OnlyPlacedEnemiesHaveTheirRagdollsInThePhysicsWorld) {
  ASSERT_TRUE(fl::PhysicsWorld::Enabled());
  EnemyManager& queue = *EnemyManager::scr;
  ASSERT_FALSE(queue.deactiveEnemies.empty());
  int placed = 0;
  for (const EnemyController* enemy : queue.deactiveEnemies) {
    ASSERT_NE(enemy->ragdollRig, nullptr);
    EXPECT_FALSE(enemy->ragdollRig->IsActive()) << "a pooled enemy's ragdoll is off";
  }
  for (const EnemyController* enemy : queue.activeEnemies) {
    ASSERT_NE(enemy->ragdollRig, nullptr);
    EXPECT_TRUE(enemy->ragdollRig->IsActive()) << "a placed enemy's ragdoll is on";
    ++placed;
  }
  ASSERT_GT(placed, 0);
  ASSERT_NE(Player().ragdoll, nullptr);
  const fl::PhysicsWorld* world = fl::PhysicsWorld::Find(fl::Engine::Current());
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->SolverCount(), placed + (Player().ragdoll->IsActive() ? 1 : 0));
}

// An enemy is made with its first body only; a body is made when it is first picked, and
// every life shows exactly one made body with its skeleton.
TEST_F(SceneCombatTest, AnEnemyMakesEachOfItsBodiesWhenItIsFirstPicked) {
  EnemyController& enemy = *EnemyManager::scr->deactiveEnemies.front();
  auto made = [&enemy] {
    int n = 0;
    for (const fl::SceneObject* body : enemy.normalMeshes) n += body != nullptr;
    for (const auto& boss : enemy.bossMeshes) n += boss.bossMesh != nullptr;
    return n;
  };
  ASSERT_GT(enemy.normalMeshes.size() + enemy.bossMeshes.size(), 1u);
  EXPECT_EQ(made(), 1) << "only the first body before the enemy is first shown";
  for (int index = 1; index <= 200; ++index) {
    SCOPED_TRACE(index);
    enemy.ActivateEnemy(100.0f, 10.0f, 2.0f, index, fl::Vec3(0.25f, 0.0f, 12.0f), fl::Quat(1, 0, 0, 0));
    int shown = 0;
    for (const fl::SceneObject* body : enemy.normalMeshes) shown += body && body->ActiveSelf();
    for (const auto& boss : enemy.bossMeshes) shown += boss.bossMesh && boss.bossMesh->ActiveSelf();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(enemy.bones.size(), 17u);
    ASSERT_NE(enemy.CurrentAnimator(), nullptr);
    EXPECT_TRUE(enemy.CurrentBody()->ActiveInHierarchy());
  }
  EXPECT_EQ(made(), static_cast<int>(enemy.normalMeshes.size() + enemy.bossMeshes.size()))
      << "two hundred lives (twenty of them bosses) pick every body";
}

// --- the combo ---

TEST_F(SceneCombatTest, FiveTapsGiveTheComboAndTheSixthStartsItAgain) {
  StartLevel();
  EndlessFight();
  const std::vector<AnimationType> expected{AnimationType::RightPunch, AnimationType::LeftPunch,
                                            AnimationType::RightPunch, AnimationType::LeftPunch,
                                            AnimationType::RightKick,  AnimationType::RightPunch};
  fl::Animator* animator = Player().Owner().GetComponent<fl::Animator>();
  ASSERT_NE(animator, nullptr);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    TapField();
    game.RunSeconds(0.4);
    EXPECT_EQ(Player().CurrentAnimationType(), expected[i]) << "strike " << i + 1;
    EXPECT_EQ(Player().ComboStep(), static_cast<int>(i % 5) + 1);
  }
  // The state is the strike's name with its variant digit.
  TapField();
  game.RunFrames(2);
  const std::string state = animator->CurrentStateName();
  EXPECT_TRUE(state == "LeftPunch1" || state == "LeftPunch2") << state;
}

TEST_F(SceneCombatTest, TheComboExpiresAfterThreeSecondsOfReadyTimeSummedOverItsPauses) {
  StartLevel();
  EndlessFight();
  TapField();
  game.RunSeconds(2.0);  // about 1.7 s ready after the 0.3 s cool-down
  TapField();
  game.RunSeconds(0.4);
  EXPECT_EQ(Player().CurrentAnimationType(), AnimationType::LeftPunch);
  game.RunSeconds(1.5);  // the summed ready time passes 3 s without any single pause doing so
  EXPECT_EQ(Player().ComboStep(), 0);
  TapField();
  game.RunSeconds(0.4);
  EXPECT_EQ(Player().CurrentAnimationType(), AnimationType::RightPunch);
  EXPECT_EQ(Player().ComboStep(), 1);
}

TEST_F(SceneCombatTest, TapsDuringTheCoolDownTheRunOrOnADeadEnemyAreLost) {
  StartLevel();
  Player().SetImmortal();
  TapField();
  game.RunFrames(3);  // down and up of the first tap
  ASSERT_EQ(Player().ComboStep(), 1);
  TapField();  // still cooling down (0.3 s)
  game.RunFrames(3);
  EXPECT_EQ(Player().ComboStep(), 1);

  game.RunSeconds(0.4);
  EnemyController* beaten = Enemy();
  beaten->TakeHit(1e9f);
  ASSERT_TRUE(beaten->IsDead());
  TapField();  // the enemy lies dead until the hand-over 0.25 s later
  game.RunFrames(3);
  EXPECT_EQ(Player().ComboStep(), 1);
  ASSERT_TRUE(game.RunUntil([] { return Player().IsMoving(); }, 30));
  TapField();  // running to the next enemy
  game.RunFrames(3);
  EXPECT_TRUE(Player().IsMoving());
  EXPECT_EQ(Player().ComboStep(), 1);
  EXPECT_EQ(Player().CurrentAnimationType(), AnimationType::Run);
}

// --- damage ---

TEST_F(SceneCombatTest, AStrikeDealsThePowerTimesTheRunningPowerBoost) {
  StartLevel();
  EndlessFight();
  EnemyController& enemy = *Enemy();
  const float power = Player().GetPower();
  ASSERT_GT(power, 0.0f);
  float before = enemy.GetCurrentHealth();
  Player().Hit();
  EXPECT_FLOAT_EQ(before - enemy.GetCurrentHealth(), power);

  MultiplierButton* boost = nullptr;
  for (MultiplierButton* b : UIManager::scr->multiplierButtons)
    if (b && b->multiplierButtonType == MultiplierButtonType::xPower) boost = b;
  ASSERT_NE(boost, nullptr);
  boost->CheckBoost();
  ASSERT_TRUE(MultiplierButton::GetStatus(MultiplierButtonType::xPower));
  before = enemy.GetCurrentHealth();
  Player().Hit();
  EXPECT_FLOAT_EQ(before - enemy.GetCurrentHealth(), power * boost->multiplyValue);
}

TEST_F(SceneCombatTest, AHitEventOnADeadEnemyDoesNothing) {
  StartLevel();
  EnemyController& enemy = *Enemy();
  enemy.TakeHit(1e9f);
  const float health = enemy.GetCurrentHealth();
  Player().Hit();
  EXPECT_EQ(enemy.GetCurrentHealth(), health);
}

// --- death ---

struct DeathCase {
  int index;
  int level;  // with 10 enemies per level, the earlier levels hold 10 x level
  int expected;
};

class SceneCombatDeathTest : public SceneCombatTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(SceneCombatDeathTest, DeathMovesTheSavedIndexBackAndSavesAtOnce) {
  const DeathCase c = GetParam();
  StartLevel();
  SetLevel(c.level, 10.0f);
  SA::SaveData->enemyIndex = c.index;
  Player().TakeHit(Player().GetCurrentHealth());  // exactly to 0 kills
  EXPECT_TRUE(Player().IsDead());
  EXPECT_EQ(SA::SaveData->enemyIndex, c.expected);
  EXPECT_EQ(SA::SaveData->level, c.level);
  const auto saved = SavedRecord();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->enemyIndex, c.expected);

  // Nothing acts after death.
  const float health = Player().GetCurrentHealth();
  Player().UpdateHealth(50.0f);
  Player().RefreshStats();
  Player().StartMove(1.0f);
  EXPECT_EQ(Player().GetCurrentHealth(), health);
  EXPECT_FALSE(Player().IsMoving());
}

INSTANTIATE_TEST_SUITE_P(SavedIndices, SceneCombatDeathTest,
                         ::testing::Values(DeathCase{7, 0, 1}, DeathCase{25, 2, 21}, DeathCase{35, 2, 25},
                                           DeathCase{12, 0, 2}));

// The world box around each shape drawn under `root`.
struct PartBox {
  std::string name;
  fl::Vec3 min{1e9f}, max{-1e9f};
  bool Overlaps(const PartBox& o) const {
    return glm::all(glm::lessThan(min, o.max)) && glm::all(glm::lessThan(o.min, max));
  }
};

std::vector<PartBox> PartBoxes(const fl::SceneObject& root) {
  std::vector<PartBox> boxes;
  for (const fl::Shape* shape : root.GetComponentsInChildren<fl::Shape>()) {
    if (!shape->Owner().ActiveInHierarchy()) continue;
    PartBox box;
    box.name = shape->Owner().Name();
    for (int c = 0; c < 8; ++c) {
      const fl::Vec3 corner((c & 1 ? 0.5f : -0.5f) * shape->size.x, (c & 2 ? 0.5f : -0.5f) * shape->size.y,
                            (c & 4 ? 0.5f : -0.5f) * shape->size.z);
      const fl::Vec3 w = shape->GetTransform().TransformPoint(corner);
      box.min = glm::min(box.min, w);
      box.max = glm::max(box.max, w);
    }
    boxes.push_back(box);
  }
  return boxes;
}

// A beaten enemy falls out of the fighter's way: from the hand-over until the fighter stands
// at the next enemy, no part of the fighter meets a part of the body (boxes around the parts,
// so a little wider than the parts themselves), for the first twelve deaths of a long level,
// the boss at the tenth among them.
TEST_F(SceneCombatTest, TheFighterRunsPastABeatenEnemyNeverThroughIt) {
  SetLevel(0, 20.0f);
  StartLevel();
  Player().SetImmortal();
  int bosses = 0;
  for (int death = 0; death < 12; ++death) {
    SCOPED_TRACE("death " + std::to_string(death + 1));
    game.RunSeconds(0.5);
    EnemyController* beaten = Enemy();
    ASSERT_NE(beaten, nullptr);
    bosses += beaten->IsBoss() ? 1 : 0;
    beaten->TakeHit(1e9f);
    ASSERT_TRUE(beaten->IsDead());
    ASSERT_TRUE(game.RunUntil([] { return Player().IsMoving(); }, 60));
    int running = 0, compared = 0;
    while (Player().IsMoving() && running < 600) {
      game.RunFrames(1);
      ++running;
      if (!beaten->Owner().ActiveInHierarchy()) continue;
      ++compared;
      for (const PartBox& f : PartBoxes(Player().Owner()))
        for (const PartBox& b : PartBoxes(beaten->Owner()))
          if (f.Overlaps(b)) {
            ADD_FAILURE() << "frame " << running << " of the run: the fighter's " << f.name << " meets the "
                          << b.name << " of the body";
            return;
          }
    }
    EXPECT_LT(running, 600) << "the fighter did not arrive";
    EXPECT_GT(compared, 30) << "the body was not in the scene while the fighter ran past it";
  }
  EXPECT_EQ(bosses, 1);
}

// --- enemy stats, bosses and labels ---

struct StatCase {
  int index;
  bool boss;
};

class SceneCombatStatTest : public SceneCombatTest, public ::testing::WithParamInterface<StatCase> {};

TEST_P(SceneCombatStatTest, EveryTenthEnemyIsABossWithTheFactorABossBodyAndOneWeapon) {
  const StatCase c = GetParam();
  EnemyController& enemy = *Enemy();
  enemy.ActivateEnemy(100.0f, 10.0f, 2.0f, c.index, fl::Vec3(0.25f, 0.0f, 12.0f), fl::Quat(1, 0, 0, 0));
  const float m = c.boss ? 1.15f : 1.0f;
  EXPECT_EQ(enemy.IsBoss(), c.boss);
  EXPECT_FLOAT_EQ(enemy.GetCurrentHealth(), 100.0f * m);
  EXPECT_FLOAT_EQ(enemy.GetMaxHealth(), 100.0f * m);
  EXPECT_FLOAT_EQ(enemy.GetPower(), 10.0f * m);
  EXPECT_FLOAT_EQ(enemy.GetPunchDelay(), 2.0f * m);

  // A body not shown yet may not be made yet.
  int bodies = 0, bossBodies = 0, weapons = 0;
  for (fl::SceneObject* body : enemy.normalMeshes) bodies += body && body->ActiveSelf();
  for (const auto& boss : enemy.bossMeshes) {
    bossBodies += boss.bossMesh && boss.bossMesh->ActiveSelf();
    for (fl::SceneObject* w : boss.weapons) weapons += w->ActiveSelf();
  }
  EXPECT_EQ(bodies, c.boss ? 0 : 1);
  EXPECT_EQ(bossBodies, c.boss ? 1 : 0);
  EXPECT_EQ(weapons, c.boss ? 1 : 0);
  ASSERT_EQ(enemy.bones.size(), 17u);
  EXPECT_TRUE(enemy.bones.front()->ActiveSelf());

  // SetStats applies the same factor.
  enemy.SetStats(200.0f, 20.0f, 1.0f);
  EXPECT_FLOAT_EQ(enemy.GetMaxHealth(), 200.0f * m);
  EXPECT_FLOAT_EQ(enemy.GetPower(), 20.0f * m);
  EXPECT_FLOAT_EQ(enemy.GetPunchDelay(), 1.0f * m);
}

// Every enemy body of the scene dies with the clip its content names: its own where it has
// one (the heavier bodies lie lower), else the shared one.
TEST_F(SceneCombatTest, EveryEnemyBodyDiesWithItsOwnClipWhereItHasOne) {
  EnemyController& enemy = *Enemy();
  // The bodies not shown yet are made first, as showing them makes them.
  ASSERT_TRUE(enemy.makeBody);
  for (std::size_t i = 0; i < enemy.normalMeshes.size(); ++i)
    if (!enemy.normalMeshes[i]) enemy.makeBody(enemy, false, i);
  for (std::size_t i = 0; i < enemy.bossMeshes.size(); ++i)
    if (!enemy.bossMeshes[i].bossMesh) enemy.makeBody(enemy, true, i);
  std::vector<fl::SceneObject*> bodies = enemy.normalMeshes;
  for (const auto& boss : enemy.bossMeshes) bodies.push_back(boss.bossMesh);
  ASSERT_FALSE(bodies.empty());
  int own = 0;
  for (fl::SceneObject* body : bodies) {
    SCOPED_TRACE(body->Name());
    std::string error;
    const auto json = fl::Resources::LoadJson("Enemies/" + body->Name(), &error);
    ASSERT_TRUE(json) << error;
    const auto content = fl::CharacterBody::FromJson(*json, body->Name(), &error);
    ASSERT_TRUE(content) << error;
    const fl::Animator* animator = body->GetComponent<fl::Animator>();
    ASSERT_NE(animator, nullptr);
    const fl::Animator::State* die = animator->FindState("Die");
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(die->clip->Name(), content->ClipFor("Die"));
    own += die->clip->Name() != "Die";
  }
  EXPECT_GT(own, 0) << "no body plays a clip of its own";
}

INSTANTIATE_TEST_SUITE_P(QueueIndices, SceneCombatStatTest,
                         ::testing::Values(StatCase{10, true}, StatCase{11, false}, StatCase{20, true},
                                           StatCase{30, true}, StatCase{29, false}));

struct LabelCase {
  int index;
  const char* label;
};

class SceneCombatLabelTest : public SceneCombatTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(SceneCombatLabelTest, EnemiesOfALevelAreRankedFromItsLastEnemy) {
  SetLevel(2, 10.0f);  // indices 21 to 30
  EnemyController& enemy = *Enemy();
  enemy.ActivateEnemy(100.0f, 10.0f, 2.0f, GetParam().index, fl::Vec3(0.25f, 0.0f, 12.0f),
                      fl::Quat(1, 0, 0, 0));
  ASSERT_NE(enemy.indexText, nullptr);
  EXPECT_EQ(enemy.indexText->String(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(LevelOfTwentyOneToThirty, SceneCombatLabelTest,
                         ::testing::Values(LabelCase{21, "10th"}, LabelCase{22, "9th"}, LabelCase{28, "3rd"},
                                           LabelCase{29, "2nd"}, LabelCase{30, "1st"}, LabelCase{31, "0"},
                                           LabelCase{32, "-1"}));

// --- the attack timer ---

struct PunchCase {
  float interval;
  int frames;  // frames of standing fight before the first punch
};

class SceneCombatPunchTest : public SceneCombatTest, public ::testing::WithParamInterface<PunchCase> {};

TEST_P(SceneCombatPunchTest, AFirstLifeStartsTheTimerAtThreeQuartersOfASecond) {
  // The scene's first enemy is on its first life; the level has not started, so its timer stands.
  EnemyController& enemy = *Enemy();
  EXPECT_FLOAT_EQ(enemy.GetPunchTime(), 0.75f);
  enemy.SetStats(1e9f, 1.0f, GetParam().interval);
  Player().SetImmortal();
  game.RunSeconds(1.0);
  EXPECT_FLOAT_EQ(enemy.GetPunchTime(), 0.75f);
  PanelManager::manager->StartGame();
  int frames = 0;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        ++frames;
        return enemy.CurrentAnimationType() == AnimationType::RightPunch;
      },
      600));
  EXPECT_NEAR(frames, GetParam().frames, 1);
}

INSTANTIATE_TEST_SUITE_P(Intervals, SceneCombatPunchTest,
                         ::testing::Values(PunchCase{2.0f, 75}, PunchCase{0.5f, 1}));

TEST_F(SceneCombatTest, EnemyPunchesAlternateAndStillShakeAndPulseAgainstAnImmortalFighter) {
  StartLevel();
  EndlessFight();
  EnemyController& enemy = *Enemy();
  enemy.SetStats(1e6f, 7.0f, 0.5f);
  const float health = Player().GetCurrentHealth();
  // The punches alternate, so every punch changes the animation asked for.
  std::vector<AnimationType> seen;
  bool shook = false;
  AnimationType last = enemy.CurrentAnimationType();
  for (int i = 0; i < 240; ++i) {
    game.RunFrames(1);
    shook = shook || CameraShake::scr->IsShaking();
    if (enemy.CurrentAnimationType() != last) seen.push_back(last = enemy.CurrentAnimationType());
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_TRUE(seen[0] == AnimationType::RightPunch || seen[0] == AnimationType::LeftPunch);
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(Player().GetCurrentHealth(), health);
  EXPECT_TRUE(shook);
  EXPECT_FALSE(game.Haptics().pulses.empty());
}

// --- the line after a beaten enemy ---

TEST_F(SceneCombatTest, BeatingTheFirstEnemyAdvancesTheIndexAndSendsTheFighterOn) {
  StartLevel();
  // The fighter starts in front of its first enemy without a run, so that enemy's bar is up.
  EXPECT_TRUE(UIManager::scr->enemyBar->ActiveSelf());
  Player().SetImmortal();
  EnemyManager& queue = *EnemyManager::scr;
  EnemyController* first = Enemy();
  ASSERT_EQ(first->GetQueueIndex(), 1);
  const float dist = queue.distBetweenEnemies;
  EXPECT_FLOAT_EQ(first->GetTransform().Position().z, 2.0f * dist);
  EXPECT_FLOAT_EQ(first->GetTransform().Position().x, 0.25f);

  first->TakeHit(1e9f);
  game.RunSeconds(0.3);  // past the 0.25 s hand-over
  EXPECT_EQ(SA::SaveData->enemyIndex, 2);
  const auto saved = SavedRecord();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->enemyIndex, 2);
  EXPECT_EQ(SA::SaveData->level, 0);

  EnemyController* second = Enemy();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->GetQueueIndex(), 2);
  EXPECT_FALSE(second->IsDead());
  EXPECT_FLOAT_EQ(second->GetMaxHealth(), queue.enemyHealthCurve.Evaluate(2.0f));
  EXPECT_FLOAT_EQ(second->GetTransform().Position().z, 3.0f * dist);
  EXPECT_EQ(queue.deactiveEnemies.back(), first);
  EXPECT_TRUE(Player().IsMoving());

  ASSERT_TRUE(game.RunUntil([] { return !Player().IsMoving(); }, 300));
  const fl::Vec3 p = Player().GetTransform().Position();
  EXPECT_NEAR(p.z, 3.0f * dist - queue.distBetweenPlayerAndEnemy, 0.05f);
  EXPECT_NEAR(p.x, 0.0f, 0.05f);
  EXPECT_TRUE(UIManager::scr->enemyBar->ActiveSelf());

  // The beaten enemy switches itself off 1.5 s after the hand-over while the level runs.
  game.RunSeconds(1.5);
  EXPECT_FALSE(first->Owner().ActiveSelf());
}

TEST_F(SceneCombatTest, BeatingTheLevelsLastEnemyWinsAndTheFighterStaysPut) {
  StartLevel();
  Player().SetImmortal();
  const int last =
      GlobalSettings::scr->GetPreviousMaxEnemyNumber() + GlobalSettings::scr->GetMaxEnemyNumber();
  SA::SaveData->enemyIndex = last;
  EnemyController* beaten = Enemy();
  const fl::Vec3 before = Player().GetTransform().Position();
  beaten->TakeHit(1e9f);
  game.RunSeconds(0.3);
  EXPECT_EQ(SA::SaveData->level, 1);
  EXPECT_EQ(SA::SaveData->enemyIndex, last + 1);
  const auto saved = SavedRecord();
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->enemyIndex, last + 1);
  EXPECT_EQ(saved->level, 1);
  EXPECT_EQ(Enemy(), beaten);
  game.RunFrames(2);
  EXPECT_FALSE(Player().IsMoving());
  const fl::Vec3 after = Player().GetTransform().Position();
  EXPECT_LT(glm::distance(before, after), 0.05f);
  // The level has ended, so the beaten enemy stays in view.
  game.RunSeconds(2.0);
  EXPECT_TRUE(beaten->Owner().ActiveSelf());
  EXPECT_EQ(SA::SaveData->enemyIndex, last + 1);
}

// --- the camera rig ---

TEST_F(SceneCombatTest, TheRigFollowsAFighterThatTurnsGraduallyAndTakesItsAngleAtOnce) {
  CameraController& rig = *CameraController::scr;
  game.RunSeconds(3.0);  // settled behind the standing fighter
  fl::Transform& fighter = Player().GetTransform();
  fighter.SetRotation(fl::QuatFromEuler(0.0f, 90.0f, 0.0f));
  const fl::Vec3 start = rig.GetTransform().Position();
  game.RunFrames(1);
  const fl::Vec3 o = rig.followOffset;
  const fl::Vec3 goal =
      fighter.Position() + o.x * fighter.Right() + o.y * fighter.Up() + o.z * fighter.Forward();
  EXPECT_LT(glm::distance(rig.GoalPosition(), goal), 1e-4f);
  const fl::Vec3 now = rig.GetTransform().Position();
  // One frame covers smoothing x dt of the way.
  const float a = rig.smoothing * kDt;
  EXPECT_LT(glm::distance(now, start + a * (goal - start)), 1e-3f);
  EXPECT_GT(glm::distance(now, goal), 0.1f);
  const fl::Quat expected = fl::QuatFromEuler(20.0f, 90.0f + 295.0f, 0.0f);
  EXPECT_LT(fl::AngleBetween(rig.GetTransform().Rotation(), expected), 0.01f);

  // A long frame (smoothing x dt >= 1) lands on the goal.
  rig.smoothing = 100.0f;
  game.RunFrames(1);
  EXPECT_LT(glm::distance(rig.GetTransform().Position(), goal), 1e-4f);
}

TEST_F(SceneCombatTest, AShakeEndsAtItsDurationAndRestoresTheRestPosition) {
  CameraShake& shake = *CameraShake::scr;
  fl::Transform& cam = shake.camTransform->GetTransform();
  const fl::Vec3 rest = cam.LocalPosition();
  shake.StartShake(true);
  EXPECT_FLOAT_EQ(shake.ShakeAmount(), shake.playerHitShakeAmount);
  int frames = 0;
  float maxOffset = 0.0f;
  while (shake.IsShaking() && frames < 100) {
    game.RunFrames(1);
    ++frames;
    maxOffset = std::max(maxOffset, glm::distance(cam.LocalPosition(), rest));
  }
  EXPECT_EQ(frames, 6);  // 0.1 s of 1/60 s frames
  EXPECT_EQ(cam.LocalPosition(), rest);
  EXPECT_LE(maxOffset, shake.playerHitShakeAmount + 1e-6f);

  shake.decreaseFactor = 2.0f;
  shake.StartShake(false);
  EXPECT_FLOAT_EQ(shake.ShakeAmount(), shake.enemyHitShakeAmount);
  frames = 0;
  while (shake.IsShaking() && frames < 100) {
    game.RunFrames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 3);
}

TEST_F(SceneCombatTest, ASecondShakeRestartsTheClockFromWhereTheObjectIsThen) {
  CameraShake& shake = *CameraShake::scr;
  fl::Transform& cam = shake.camTransform->GetTransform();
  shake.StartShake(true);
  game.RunFrames(4);
  const fl::Vec3 displaced = cam.LocalPosition();
  shake.StartShake(false);
  EXPECT_EQ(shake.OriginalPos(), displaced);
  int frames = 0;
  while (shake.IsShaking() && frames < 100) {
    game.RunFrames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 6);
  EXPECT_EQ(cam.LocalPosition(), displaced);
}

}  // namespace
