/*
 * Checks how LevelSpawnManager turns the saved, zero-based level into a level number, a template
 * number and a loop count, and which template it then asks for. A test writes the saved level,
 * adds a spawner, fills in its fields and runs one frame, in which the spawner does its work. Most
 * tests replace its instantiate callback with a recorder, so only the choice is tested; the last
 * ones plug in the real InstantiateLevelTemplate and look at the static pointers it leads to.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "scenes/LevelTemplate.h"
#include "tests/support/GameHarness.h"
#include "world/LevelPrefabName.h"
#include "world/LevelSpawnManager.h"

using namespace StandardAssets;

namespace {

// The spawner publishes itself and its level through static pointers, so the statics are reset
// both before and after each test.
class LevelSpawnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    SA::SaveData = std::make_unique<SaveData>();
  }
  void TearDown() override { fl::test::GameHarness::ResetStatics(); }

  // A spawner that records the template it was asked for instead of building it.
  LevelSpawnManager& Spawn(int savedLevel, int levelCount, std::vector<int> tutorials) {
    // The saved level and the fields have to be in place before RunFrame, because the choice is
    // made during that frame.
    SA::SaveData->level = savedLevel;
    auto& spawner = engine.CurrentScene().CreateObject("spawner").AddComponent<LevelSpawnManager>();
    spawner.levelCount = levelCount;
    spawner.tutorialLevels = std::move(tutorials);
    // The name is copied into a string since a string_view does not own its text. Returning null
    // builds nothing and is not reported as an error by itself, which the negative level test
    // relies on.
    spawner.instantiate = [this](std::string_view name) -> fl::SceneObject* {
      requested.emplace_back(name);
      return nullptr;
    };
    engine.RunFrame();
    return spawner;
  }

  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
  fl::LogCapture log;
  std::vector<std::string> requested;
};

// One saved level with the values the spawner must compute for it.
struct ChoiceCase {
  int level;
  int levelName;
  int loops;
  bool looped;
};

// levelCount 10, tutorial levels {1, 2}: the first pass plays 1..10, then 3..10 for ever.
std::vector<ChoiceCase> TenTemplatesTwoTutorials() {
  std::vector<ChoiceCase> cases;
  for (int level = 0; level < 25; ++level) {
    if (level < 10)
      cases.push_back({level, level + 1, 0, false});
    else
      cases.push_back({level, 3 + (level - 10) % 8, (level - 2) / 8, true});
  }
  return cases;
}

class LevelChoiceTest : public LevelSpawnTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(LevelChoiceTest, TemplateAndLoops) {
  const ChoiceCase& c = GetParam();
  LevelSpawnManager& s = Spawn(c.level, 10, {1, 2});
  EXPECT_EQ(s.levelNumber, c.level + 1);
  EXPECT_EQ(s.levelName, c.levelName);
  EXPECT_EQ(s.loops, c.loops);
  EXPECT_EQ(s.looped, c.looped);
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0], "Levels/Level " + std::to_string(c.levelName));
}

INSTANTIATE_TEST_SUITE_P(Levels1To25, LevelChoiceTest, ::testing::ValuesIn(TenTemplatesTwoTutorials()));

TEST_F(LevelSpawnTest, NamedExamples) {
  // The worked examples: level 10 plays 3 in loop 1, 17 plays 10 in loop 1, 18 plays 3 in loop 2.
  const std::vector<ChoiceCase> cases{{10, 3, 1, true}, {17, 10, 1, true}, {18, 3, 2, true}};
  for (const ChoiceCase& c : cases) {
    // Each pass adds another spawner to the same scene, so the checks read the returned spawner
    // and leave the shared list of requests alone.
    LevelSpawnManager& s = Spawn(c.level, 10, {1, 2});
    EXPECT_EQ(s.levelName, c.levelName) << c.level;
    EXPECT_EQ(s.loops, c.loops) << c.level;
  }
}

// Saved level 1 is already past the single template: (1 - 0) / 1 = 1 loop, and index 1 mod 1 = 0
// leads back to template 1.
TEST_F(LevelSpawnTest, OneTemplateLoopsEveryLevel) {
  LevelSpawnManager& s = Spawn(1, 1, {});
  EXPECT_EQ(s.levelName, 1);
  EXPECT_EQ(s.loops, 1);
}

TEST_F(LevelSpawnTest, TutorialOutsideTheListStillCounts) {
  // Tutorial 99 removes nothing but is still subtracted: (12 - 2) / 9 = 1, index 10 mod 9 = 1.
  LevelSpawnManager& s = Spawn(12, 10, {1, 99});
  // The list holds 2 to 10, since only template 1 was removed; index 1 in it is template 3.
  EXPECT_EQ(s.lvlList.size(), 9u);
  EXPECT_EQ(s.loops, 1);
  EXPECT_EQ(s.levelName, 3);
}

// With spawn off the level number and loops are still filled in, (12 - 2) / 8 = 1, but no template
// is picked, so levelName keeps its 0 and nothing is requested.
TEST_F(LevelSpawnTest, WithoutSpawnNumbersAreStillComputed) {
  SA::SaveData->level = 12;
  auto& s = engine.CurrentScene().CreateObject("spawner").AddComponent<LevelSpawnManager>();
  s.levelCount = 10;
  s.tutorialLevels = {1, 2};
  s.spawn = false;
  s.instantiate = [this](std::string_view name) -> fl::SceneObject* {
    requested.emplace_back(name);
    return nullptr;
  };
  engine.RunFrame();
  EXPECT_EQ(s.levelNumber, 13);
  EXPECT_EQ(s.loops, 1);
  EXPECT_EQ(s.levelName, 0);
  EXPECT_TRUE(requested.empty());
}

// A fixed template name bypasses the choice and is requested as written, while the level number
// still follows the save: 4 + 1 = 5.
TEST_F(LevelSpawnTest, OpenThisKeepsTheTemplateNumberAtZero) {
  SA::SaveData->level = 4;
  auto& s = engine.CurrentScene().CreateObject("spawner").AddComponent<LevelSpawnManager>();
  s.levelCount = 10;
  s.openThis = true;
  s.openThisLevel = "Levels/Level 7";
  s.instantiate = [this](std::string_view name) -> fl::SceneObject* {
    requested.emplace_back(name);
    return nullptr;
  };
  engine.RunFrame();
  EXPECT_EQ(s.levelNumber, 5);
  EXPECT_EQ(s.levelName, 0);
  EXPECT_EQ(requested, std::vector<std::string>{"Levels/Level 7"});
}

// Content errors that would crash are guarded: every template a tutorial, negative levels.
TEST_F(LevelSpawnTest, EveryTemplateATutorialMakesNoLevelAndSaysSo) {
  // Both templates are tutorials and saved level 3 lies past the first pass of two, so the pick
  // would have to come from an empty list.
  LevelSpawnManager& s = Spawn(3, 2, {1, 2});
  EXPECT_TRUE(s.lvlList.empty());
  EXPECT_TRUE(requested.empty());
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("every template is a tutorial level"));
}

TEST_F(LevelSpawnTest, NegativeLevelPicksAValidTemplate) {
  // A developer may set level -2; the template index stays inside the list.
  LevelSpawnManager& s = Spawn(-2, 10, {1, 2});
  EXPECT_EQ(s.levelNumber, -1);
  EXPECT_EQ(s.levelName, 9);
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 0);
}

// A count of 0 would leave no template to choose from, so the list is built as if the count were
// 1.
TEST_F(LevelSpawnTest, LevelCountBelowOneCountsAsOne) {
  LevelSpawnManager& s = Spawn(0, 0, {});
  EXPECT_EQ(s.lvlList, std::vector<int>{1});
  EXPECT_EQ(s.levelName, 1);
}

// Saved level 2 without tutorials maps to template 3. The built object must carry that number in
// its LevelPrefabName and be the same object that currentLevel points to.
TEST_F(LevelSpawnTest, RealTemplateBuildsTheLevelObject) {
  SA::SaveData->level = 2;
  auto& s = engine.CurrentScene().CreateObject("spawner").AddComponent<LevelSpawnManager>();
  s.levelCount = 10;
  s.instantiate = InstantiateLevelTemplate;
  engine.RunFrame();
  ASSERT_NE(LevelSpawnManager::currentLevel, nullptr);
  ASSERT_NE(LevelPrefabName::level, nullptr);
  EXPECT_EQ(LevelPrefabName::level->prefabName, 3);
  EXPECT_EQ(&LevelPrefabName::level->Owner(), LevelSpawnManager::currentLevel);
  EXPECT_EQ(s.obj, "Levels/Level 3");
}

TEST_F(LevelSpawnTest, MissingTemplateLeavesNoLevelObject) {
  SA::SaveData->level = 0;
  auto& s = engine.CurrentScene().CreateObject("spawner").AddComponent<LevelSpawnManager>();
  s.openThis = true;
  // No template has this name, so the callback yields no object; the single error must quote the
  // name so that the content mistake can be found.
  s.openThisLevel = "Levels/Level 404";
  s.instantiate = InstantiateLevelTemplate;
  engine.RunFrame();
  EXPECT_EQ(LevelSpawnManager::currentLevel, nullptr);
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Levels/Level 404"));
}

TEST_F(LevelSpawnTest, ManagerGoneClearsTheLevelObject) {
  SA::SaveData->level = 0;
  auto& holder = engine.CurrentScene().CreateObject("spawner");
  auto& s = holder.AddComponent<LevelSpawnManager>();
  s.instantiate = InstantiateLevelTemplate;
  engine.RunFrame();
  ASSERT_NE(LevelSpawnManager::currentLevel, nullptr);
  // The spawner's object is destroyed and one more frame runs before the checks. Both static
  // pointers must be null by then, or later code would follow them to destroyed objects.
  engine.CurrentScene().Destroy(holder);
  engine.RunFrame();
  EXPECT_EQ(LevelSpawnManager::currentLevel, nullptr);
  EXPECT_EQ(LevelSpawnManager::scr, nullptr);
}

}  // namespace
