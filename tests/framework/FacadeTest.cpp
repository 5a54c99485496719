// The framework facade in the game scene: starting and ending a level, the result panels
// on real time, scene reloads and the haptic gate.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/FadeScript.h"
#include "framework/PanelManager.h"
#include "framework/PanelType.h"
#include "framework/PanelTypeHolder.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SaveFile.h"
#include "platform/content/Storage.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "progression/GameManager.h"
#include "tests/support/GameHarness.h"

namespace {

using fl::test::GameHarness;
using StandardAssets::FadeScript;
using StandardAssets::PanelType;
using StandardAssets::PanelTypeHolder;
using StandardAssets::SA;

// A 64th of a second is exact in binary, so sums of frames carry no rounding: 0.375 s is 24 frames
// and 0.5 s is 32.
constexpr double kFrame = 1.0 / 64.0;

GameHarness::Options SixtyFourthFrames() {
  GameHarness::Options options;
  options.frameTime = kFrame;
  return options;
}

// Runs start-up until scene 1 is live and its fade-in is over.
void ReachGameScene(GameHarness& game) {
  // ASSERT macros return without a value, so this helper has to be void; a failed one leaves the
  // helper, not the calling test.
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 600));
  // Half a second outlasts the 0.375 s fade by eight frames, so the tests begin with the fade at
  // rest.
  game.RunSeconds(0.5);
  ASSERT_NE(FadeScript::fadeScript, nullptr);
  ASSERT_FALSE(FadeScript::fadeScript->animate);
}

// Hidden panels must be found too, or asking about one would look like a missing panel. The first
// holder of the type decides.
bool PanelShown(GameHarness& game, PanelType type) {
  for (PanelTypeHolder* p : game.CurrentScene().FindComponents<PanelTypeHolder>(true))
    if (p->panelType == type) return p->Owner().ActiveSelf();
  // The failure is recorded here because the plain false below would satisfy an EXPECT_FALSE about
  // a panel that does not exist.
  ADD_FAILURE() << "no panel of type " << static_cast<int>(type);
  return false;
}

int CountAppEvents(GameHarness& game, const std::string& name) {
  int n = 0;
  for (const auto& c : game.AppEvents().calls)
    if (c.kind == fl::RecordingAppEvents::CallKind::Event && c.name == name) ++n;
  return n;
}

// Reads the file on disk rather than the record in memory, so a value found here proves that the
// game has written it. An unreadable file gives nullopt.
std::optional<StandardAssets::SaveData> SavedRecord(GameHarness& game) {
  auto bytes = fl::Storage::ReadAll(game.DataFolder() / "save.data");
  if (!bytes) return std::nullopt;
  return StandardAssets::SaveFile::Decode(*bytes);
}

TEST(Facade, StartGameSendsTheStartEventsAndOpensTheGamePanel) {
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  ASSERT_TRUE(PanelShown(game, PanelType::menu));

  SA::StartGame(true);
  EXPECT_TRUE(SA::IsGame());
  EXPECT_EQ(CountAppEvents(game, "levelStart"), 1);
  EXPECT_TRUE(PanelShown(game, PanelType::game));
  EXPECT_FALSE(PanelShown(game, PanelType::menu));

  // A second start during the level is ignored.
  SA::StartGame(true);
  // The count is over the whole run, so it stays at 1 when the second call is dropped.
  EXPECT_EQ(CountAppEvents(game, "levelStart"), 1);
}

TEST(Facade, StartGameWithoutPanelLeavesThePanelsAlone) {
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  // The flag governs the panels alone: the level and its start event come just the same.
  SA::StartGame(false);
  EXPECT_TRUE(SA::IsGame());
  EXPECT_EQ(CountAppEvents(game, "levelStart"), 1);
  EXPECT_TRUE(PanelShown(game, PanelType::menu));
  EXPECT_FALSE(PanelShown(game, PanelType::game));
}

// One call of EndGame with the state before it and the results expected after it. startFirst says
// whether a level is running at the time of the call.
struct EndCase {
  const char* name;
  bool startFirst;
  bool win;
  // Seconds of real time. The values used are whole numbers of frames: 0.5 s is 32 and 1 s is 64.
  float delay;
  bool forceEnd;
  bool openPanel;
  int levelAdded;
  bool eventsSent;
  std::optional<PanelType> panel;  // the result panel that appears after `delay`
};

class EndGameCases : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndGameCases, EndsOnceSavesSendsAndShowsThePanelOnRealTime) {
  const EndCase& c = GetParam();
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  if (c.startFirst) SA::StartGame(true);
  // Both starting values are taken after StartGame, so whatever the start itself changed or
  // recorded is not credited to EndGame.
  const int levelBefore = SA::GetLevel();
  const size_t progressionBefore = game.Analytics().calls.size();

  SA::EndGame(c.win, c.delay, c.forceEnd, c.openPanel);

  // At once: the level is over, the record saved on a win, the events out.
  EXPECT_FALSE(SA::IsGame());
  EXPECT_EQ(SA::GetLevel(), levelBefore + c.levelAdded);
  auto saved = SavedRecord(game);
  // The file is examined after a win; the other rows make no statement about it.
  if (c.levelAdded > 0) {
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->level, levelBefore + c.levelAdded);
  }
  EXPECT_EQ(CountAppEvents(game, "levelFinish"), c.eventsSent ? 1 : 0);
  // Compares two booleans: analytics must have grown when events are expected and must not have
  // grown otherwise.
  EXPECT_EQ(game.Analytics().calls.size() > progressionBefore, c.eventsSent);

  // The delay runs on real time: a stopped game clock does not hold it up.
  game.Engine().GetClock().SetTimeScale(0.0f);
  // The optional is tested for presence, not for its value, so a panel type numbered zero would
  // still count.
  const bool atOnce = c.panel && c.delay == 0.0f;
  if (c.panel) {
    EXPECT_EQ(PanelShown(game, *c.panel), atOnce);
  }
  if (!atOnce && c.delay > 0.0f) {
    // Stops two frames short. For 0.5 s this is 0.46875 s, or 30 frames, and the panel must still
    // be hidden.
    game.RunSeconds(c.delay - 2 * kFrame);
    if (c.panel) {
      EXPECT_FALSE(PanelShown(game, *c.panel));
    }
  }
  // Three more frames pass the deadline by one: 30 + 3 = 33 against the 32 frames of 0.5 s.
  game.RunSeconds(3 * kFrame);
  if (c.panel) {
    EXPECT_TRUE(PanelShown(game, *c.panel));
  }
  // Checked after the wait, so a panel that was queued by mistake would have had time to appear.
  if (!c.panel) {
    EXPECT_FALSE(PanelShown(game, PanelType::win));
    EXPECT_FALSE(PanelShown(game, PanelType::lose));
  }
}

// The row names become test name suffixes, so they must be unique and made of letters, digits or
// underscores. The last two rows differ in forceEnd: with it a win counts although no level runs,
// without it nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Facade, EndGameCases,
    ::testing::Values(EndCase{"WinAfterHalfSecond", true, true, 0.5f, false, true, 1, true, PanelType::win},
                      EndCase{"LoseAfterOneSecond", true, false, 1.0f, false, true, 0, true, PanelType::lose},
                      EndCase{"WinAtOnce", true, true, 0.0f, false, true, 1, true, PanelType::win},
                      EndCase{"WinWithoutPanel", true, true, 0.5f, false, false, 1, true, std::nullopt},
                      EndCase{"ForcedWinWithoutLevel", false, true, 0.5f, true, true, 1, true,
                              PanelType::win},
                      EndCase{"IgnoredWithoutLevel", false, true, 0.5f, false, true, 0, false, std::nullopt}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(Facade, SecondEndOfTheSameLevelIsIgnored) {
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  SA::StartGame(true);
  SA::EndGame(true, 0.5f, false, true);
  // The second call asks for the opposite result with a longer delay, so accepting it would show
  // as a second event or a lose panel.
  SA::EndGame(false, 1.0f, false, true);
  EXPECT_EQ(SA::GetLevel(), 1);
  EXPECT_EQ(CountAppEvents(game, "levelFinish"), 1);
  // Outlasts both delays, 0.5 s and 1 s, so a lose panel left waiting would be visible by now.
  game.RunSeconds(1.5);
  EXPECT_TRUE(PanelShown(game, PanelType::win));
  EXPECT_FALSE(PanelShown(game, PanelType::lose));
}

TEST(Facade, ReloadSceneFadesToBlackThenBuildsTheSceneAgain) {
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  SA::StartGame(true);
  // The old fade and manager are kept for comparing addresses and are not dereferenced after the
  // reload.
  FadeScript* fadeBefore = FadeScript::fadeScript;
  auto* managerBefore = GameManager::instance;

  SA::ReloadScene(1);
  ASSERT_TRUE(FadeScript::fadeScript->animate);
  // 22 of the 24 frames of the fade: the old scene must still be there, not yet fully black.
  game.RunSeconds(0.375 - 2 * kFrame);
  EXPECT_EQ(GameManager::instance, managerBefore);
  EXPECT_LT(fl::test::FadeAlpha(*FadeScript::fadeScript), 1.0f);
  // Frame 25 is one past the end of the fade, so the new scene has been built.
  game.RunSeconds(3 * kFrame);
  EXPECT_TRUE(game.InScene(1));
  EXPECT_NE(GameManager::instance, managerBefore);
  // ReloadScene leaves IsGame as it was.
  EXPECT_TRUE(SA::IsGame());
  // The new scene has its own fade, fading in from black.
  ASSERT_NE(FadeScript::fadeScript, fadeBefore);
  EXPECT_TRUE(FadeScript::fadeScript->animate);
  // At an even rate a frame takes 1/24 off the alpha, about 0.042, so a value above 0.9 means at
  // most two frames have passed.
  EXPECT_GT(fl::test::FadeAlpha(*FadeScript::fadeScript), 0.9f);
}

class HapticKinds : public ::testing::TestWithParam<SA::HapticTypes> {};

TEST_P(HapticKinds, OpenGatePlaysOnePulseAndCloses) {
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  // Drops pulses from start-up, so the list holds this test's requests alone.
  game.Haptics().pulses.clear();
  GameManager::canPlayHaptic = true;
  SA::PlayHaptic(GetParam());
  // The gate closes for None as well, although that kind plays nothing.
  EXPECT_FALSE(GameManager::canPlayHaptic);
  if (GetParam() == SA::HapticTypes::None)
    EXPECT_TRUE(game.Haptics().pulses.empty());
  else
    EXPECT_EQ(game.Haptics().pulses, std::vector<int>{static_cast<int>(GetParam())});
  // With the gate closed a request is dropped.
  SA::PlayHaptic(SA::HapticTypes::Success);
  EXPECT_EQ(game.Haptics().pulses.size(), GetParam() == SA::HapticTypes::None ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Facade, HapticKinds,
                         ::testing::Values(SA::HapticTypes::Selection, SA::HapticTypes::Success,
                                           SA::HapticTypes::Warning, SA::HapticTypes::Failure,
                                           SA::HapticTypes::LightImpact, SA::HapticTypes::MediumImpact,
                                           SA::HapticTypes::HeavyImpact, SA::HapticTypes::None));

TEST(Facade, AtMostOneHapticPerTenthOfASecondOfGameTime) {
  GameHarness game(SixtyFourthFrames());
  ReachGameScene(game);
  game.Haptics().pulses.clear();
  std::vector<double> times;
  for (int frame = 0; frame < 64; ++frame) {
    const size_t before = game.Haptics().pulses.size();
    // Asks in all 64 frames, one second of game time, so the gate and not the caller sets the
    // rate.
    SA::PlayHaptic(SA::HapticTypes::MediumImpact);
    if (game.Haptics().pulses.size() > before) times.push_back(game.Engine().GetClock().Time());
    game.RunFrames(1);
  }
  // The lower bound keeps the spacing check from passing on an empty list. The upper one is the
  // most that fits in a second at 0.1 s apart: ten gaps and eleven pulses.
  ASSERT_GE(times.size(), 5u);
  EXPECT_LE(times.size(), 11u);
  // 0.1 has no exact binary form, hence the tiny tolerance.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 0.1 - 1e-9);
}

}  // namespace
