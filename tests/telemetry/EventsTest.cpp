/*
 * Checks which analytics and app event calls come out when the game manager reports level starts,
 * level ends and tutorial steps. The fixture puts in-memory recorders into Services and builds a
 * small scene by hand, so a call runs from the manager through the EventScript facade to both
 * recorders, with text also going to the log. The level timer is driven by engine frames of 0.1 s,
 * which makes frame counts stand for exact times. Each fixture test has to call BuildScene before
 * it uses `manager` or `events`.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/services/RecordingAppEvents.h"
#include "platform/services/Services.h"
#include "progression/GameManager.h"
#include "telemetry/AdScript.h"
#include "telemetry/EventScript.h"
#include "tests/support/GameHarness.h"
#include "world/LevelSpawnManager.h"

using namespace StandardAssets;
using fl::FieldMap;
using fl::FieldValue;

namespace {

using Fields = std::vector<std::pair<std::string, FieldValue>>;

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    auto analytics = std::make_unique<fl::RecordingAnalytics>();
    auto appEvents = std::make_unique<fl::RecordingAppEvents>();
    // Ownership moves to Services below; these plain pointers serve the tests until TearDown puts
    // the default services back.
    analytics_ = analytics.get();
    appEvents_ = appEvents.get();
    fl::Services::SetAnalytics(std::move(analytics));
    fl::Services::SetAppEvents(std::move(appEvents));
    SA::SaveData = std::make_unique<SaveData>();
  }
  void TearDown() override {
    fl::Services::ResetToDefaults();
    fl::test::GameHarness::ResetStatics();
  }

  // The game scene's pieces the events read: facade, level spawner (10 templates), manager.
  void BuildScene(int savedLevel) {
    // The saved level counts from 0 and the reported number from 1: 0 is reported as level 1,
    // 12344 as 12345.
    SA::SaveData->level = savedLevel;
    fl::SceneObject& boot = engine.CurrentScene().CreateObject("boot");
    events = &boot.AddComponent<EventScript>();
    fl::SceneObject& game = engine.CurrentScene().CreateObject("game");
    auto& spawner = game.AddComponent<LevelSpawnManager>();
    spawner.levelCount = 10;
    spawner.tutorialLevels = {1, 2};
    // The spawner gets no real level objects here; the events need its numbers, not a built level.
    spawner.instantiate = [](std::string_view) -> fl::SceneObject* { return nullptr; };
    manager = &game.AddComponent<GameManager>();
    engine.RunFrame();  // the spawner computes its numbers before its first frame
  }

  // A vector of pairs in the map's own order, so comparing it checks the order of the fields as
  // well as their values.
  static Fields Entries(const FieldMap& map) { return {map.begin(), map.end()}; }

  fl::HeadlessBackend backend{0.1};
  fl::Engine engine{backend};
  fl::LogCapture log;
  fl::RecordingAnalytics* analytics_ = nullptr;
  fl::RecordingAppEvents* appEvents_ = nullptr;
  EventScript* events = nullptr;
  GameManager* manager = nullptr;
};

// What a first start at saved level 0 reports. The level_count is still 0 here and is 1 in
// EndFields, for the end of that same level.
const Fields kStartFields{{"level_number", 1},
                          {"level_name", 1},
                          {"level_count", 0},
                          {"level_loop", 1},
                          {"level_random", std::string("False")},
                          {"level_type", std::string("normal")}};

Fields EndFields(const std::string& result, int time) {
  return {{"level_number", 1},
          {"level_name", 1},
          {"level_count", 1},
          {"level_loop", 1},
          {"level_random", std::string("False")},
          {"level_type", std::string("normal")},
          {"result", result},
          {"progress", 100},
          {"continue", 0},
          {"time", time}};
}

TEST_F(EventsTest, FreshFirstLevelStart) {
  BuildScene(0);
  manager->EventLevelStart();
  // A fatal check, because the lines below index calls[0], which must exist.
  ASSERT_EQ(appEvents_->calls.size(), 1u);
  EXPECT_EQ(appEvents_->calls[0].name, "levelStart");
  EXPECT_EQ(Entries(appEvents_->calls[0].params), kStartFields);
  ASSERT_EQ(analytics_->calls.size(), 1u);
  EXPECT_EQ(analytics_->calls[0].kind, fl::RecordingAnalytics::CallKind::Progression);
  EXPECT_EQ(analytics_->calls[0].status, fl::ProgressionStatus::Start);
  EXPECT_EQ(analytics_->calls[0].name, "levelStart_0001");
  EXPECT_TRUE(events->Counting());
  EXPECT_TRUE(
      log.Contains("level_start\nlevel_number = 1\nlevel_name = 1\nlevel_count = 0\nlevel_loop = 1\n"
                   "level_random = False\nlevel_type = normal\n"));
  EXPECT_TRUE(log.Contains("levelStart_0001\n"));
}

struct EndCase {
  bool win;
  std::string result;
  fl::ProgressionStatus status;
  std::string progression;
};

// Runs the same timed level for each EndCase, so a win and a loss differ just in the result text,
// the status and the progression name.
class LevelEndTest : public EventsTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LevelEndTest, AfterFortyTwoPointSevenSeconds) {
  const EndCase& c = GetParam();
  BuildScene(0);
  SA::SetIsGame(true);
  manager->EventLevelStart();
  // The start event has been recorded too; clearing both lists leaves the end event as the one
  // call counted below.
  analytics_->calls.clear();
  appEvents_->calls.clear();
  // A paused game clock does not stop the level timer: it counts real time.
  engine.GetClock().SetTimeScale(0.0f);
  // 427 frames of 0.1 s make 42.7 s of real time.
  engine.Run(427);
  SA::SetIsGame(false);
  engine.Run(50);  // no longer counted once the level is over
  manager->EventLevelEnd(c.win);

  ASSERT_EQ(appEvents_->calls.size(), 1u);
  EXPECT_EQ(appEvents_->calls[0].name, "levelFinish");
  // The 42.7 s are reported as 42: the fraction is cut off, not rounded to 43. Had the 50 frames
  // after the end counted, the time would be 47.
  EXPECT_EQ(Entries(appEvents_->calls[0].params), EndFields(c.result, 42));
  ASSERT_EQ(analytics_->calls.size(), 1u);
  EXPECT_EQ(analytics_->calls[0].status, c.status);
  EXPECT_EQ(analytics_->calls[0].name, c.progression);
  EXPECT_FALSE(events->Counting());
  EXPECT_TRUE(log.Contains("level_finish\nlevel_number = 1\n"));
  EXPECT_TRUE(log.Contains("continue = 0\ntime = 42\n"));
}

INSTANTIATE_TEST_SUITE_P(
    WinAndLoss, LevelEndTest,
    ::testing::Values(EndCase{true, "win", fl::ProgressionStatus::Complete, "levelComplete_0001"},
                      EndCase{false, "lose", fl::ProgressionStatus::Fail, "levelFail_0001"}));

TEST_F(EventsTest, FiveDigitLevelNumberIsKeptWhole) {
  BuildScene(12344);
  manager->EventLevelStart();
  manager->EventLevelEnd(true);
  // A second end without a new start is still reported, which makes three calls: start, complete
  // and fail.
  manager->EventLevelEnd(false);
  ASSERT_EQ(analytics_->calls.size(), 3u);
  EXPECT_EQ(analytics_->calls[0].name, "levelStart_12345");
  EXPECT_EQ(analytics_->calls[1].name, "levelComplete_12345");
  EXPECT_EQ(analytics_->calls[2].name, "levelFail_12345");
  const FieldValue* number = appEvents_->calls[0].params.Find("level_number");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(*number, FieldValue(12345));
}

TEST(PaddedLevelTest, AtLeastFourDigits) {
  // The padding counts digits and not characters: -3 keeps four digits behind its sign, and 12345
  // is not cut to four.
  const std::vector<std::pair<int, std::string>> cases{
      {0, "0000"}, {7, "0007"}, {1234, "1234"}, {12345, "12345"}, {-3, "-0003"}};
  for (const auto& [level, text] : cases) EXPECT_EQ(EventScript::PaddedLevel(level), text) << level;
}

TEST_F(EventsTest, TimerCountsOnlyWhileTheLevelRuns) {
  BuildScene(0);
  SA::SetIsGame(true);
  // The timer needs both this call and the running game flag. Ten frames of 0.1 s then give 1.0 s,
  // within a tolerance for summed floats.
  EventScript::StartCountLevelTime(true);
  engine.Run(10);
  EXPECT_NEAR(events->LevelTime(), 1.0f, 1e-4f);
  SA::SetIsGame(false);
  engine.Run(10);
  EXPECT_NEAR(events->LevelTime(), 1.0f, 1e-4f);
  // Restarting clears the count; stopping returns it.
  SA::SetIsGame(true);
  EventScript::StartCountLevelTime(true);
  engine.Run(5);
  // Five frames since the restart give 0.5 s, not 1.5 s, so the first second was cleared.
  EXPECT_NEAR(EventScript::StartCountLevelTime(false), 0.5f, 1e-4f);
  // The game flag is still on here, so it is the stopped count that holds the time at 0.5 s.
  engine.Run(5);
  EXPECT_NEAR(events->LevelTime(), 0.5f, 1e-4f);
}

TEST_F(EventsTest, SecondFacadeDisablesItself) {
  BuildScene(0);
  fl::SceneObject& other = engine.CurrentScene().CreateObject("other");
  // The first facade keeps the static pointer, and the newcomer is already disabled when
  // AddComponent returns, with no frame run in between.
  auto& second = other.AddComponent<EventScript>();
  EXPECT_EQ(EventScript::eventScript, events);
  EXPECT_FALSE(second.Enabled());
}

TEST_F(EventsTest, CustomEventGoesToBothServicesWithItsFields) {
  BuildScene(0);
  // A tutorial step goes out as a design event, not a progression, and both services get the same
  // two fields.
  manager->EventTutorial("tap");
  ASSERT_EQ(analytics_->calls.size(), 1u);
  EXPECT_EQ(analytics_->calls[0].kind, fl::RecordingAnalytics::CallKind::Design);
  EXPECT_EQ(analytics_->calls[0].name, "tutorial");
  const Fields expected{{"level_number", 1}, {"step_name", std::string("tap")}};
  EXPECT_EQ(Entries(analytics_->calls[0].fields), expected);
  ASSERT_EQ(appEvents_->calls.size(), 1u);
  EXPECT_EQ(appEvents_->calls[0].name, "tutorial");
  EXPECT_EQ(Entries(appEvents_->calls[0].params), expected);
}

// The reward callback has run by the time StartReward returns, and the cancel callback has not.
// The interstitial's callback is not run at all, so game flow must not wait on it.
TEST(AdScriptTest, RewardAtOnceInterstitialNever) {
  int rewards = 0, cancels = 0, nexts = 0;
  AdScript::StartReward(
      "xCash", [&] { ++rewards; }, [&] { ++cancels; });
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(cancels, 0);
  AdScript::StartInterstitial("between", [&] { ++nexts; });
  EXPECT_EQ(nexts, 0);
}

}  // namespace
