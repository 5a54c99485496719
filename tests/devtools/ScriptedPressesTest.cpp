// Scripted presses: reading "FRAME:NAME", and pressing named controls of the real game in
// order, only once they are shown and not covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devtools/ScriptedPresses.h"
#include "framework/PlayerSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "tests/support/GameHarness.h"

namespace {

// The frame and control are compared only when ok is true; for refused texts they are just
// placeholders.
struct PressCase {
  std::string text;
  bool ok;
  std::int64_t frame = 0;
  std::string control;
};

class ScriptedPressParse : public ::testing::TestWithParam<PressCase> {};

TEST_P(ScriptedPressParse, ReadsAFrameAndAControlName) {
  const PressCase& c = GetParam();
  ScriptedPresses::Press press;
  std::string error;
  EXPECT_EQ(ScriptedPresses::ParsePress(c.text, &press, &error), c.ok);
  if (c.ok) {
    EXPECT_EQ(press.frame, c.frame);
    EXPECT_EQ(press.control, c.control);
  } else {
    // A refused text must yield a message that shows the expected form, so whoever typed it can
    // see how to write it.
    EXPECT_NE(error.find("FRAME:NAME"), std::string::npos) << error;
  }
}

// The frame must be plain digits from 1 upwards: 0, signs and 1e3 are refused, and so is a number
// too large for 64 bits. Both sides of the colon must be non-empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptedPressParse,
    ::testing::Values(PressCase{"60:Settings Button", true, 60, "Settings Button"},
                      PressCase{"1:a:b", true, 1, "a:b"},  // only the first colon separates
                      PressCase{"Settings Button", false, 0, ""}, PressCase{"60", false, 0, ""},
                      PressCase{"60:", false, 0, ""}, PressCase{":Start Button", false, 0, ""},
                      PressCase{"0:Start Button", false, 0, ""}, PressCase{"-5:Start Button", false, 0, ""},
                      PressCase{"+5:Start Button", false, 0, ""}, PressCase{"1e3:Start Button", false, 0, ""},
                      PressCase{"99999999999999999999:Start Button", false, 0, ""}));

// The game's settings panel, opened and closed again by presses given before it exists.
TEST(ScenePresses, PressesTheMenuControlsInOrderOnceEachIsShown) {
  fl::test::GameHarness game;
  std::vector<std::int64_t> tapFrames;
  // The persistent scene holds the component, since it is created before the menu's scene is up
  // and must still be there afterwards.
  auto& presses = game.Engine().PersistentScene().CreateObject("Presses").AddComponent<ScriptedPresses>(
      [&](fl::Vec2 p) {
        // Noting the frame of a tap before passing it on lets the test check both the order of the
        // presses and how many were made.
        tapFrames.push_back(game.Engine().GetClock().FrameCount());
        game.Tap(p);
      },
      std::vector<ScriptedPresses::Press>{
          {1, "Settings Button"}, {1, "Settings Back Button"}, {1, "No Such Control"}});
  // Frame 1 has come long before the menu is up: the first press waits for its button.
  ASSERT_TRUE(game.RunUntil([&] { return game.CurrentScene().Find("Settings Panel") != nullptr; }, 900));
  // Must stop the test on failure, as the next line reads the first element.
  ASSERT_GE(tapFrames.size(), 1u);
  EXPECT_GT(tapFrames[0], 1);
  // The back button is on the panel that the first press opened.
  ASSERT_TRUE(game.RunUntil([&] { return game.CurrentScene().Find("Settings Panel") == nullptr; }, 120));
  EXPECT_NE(game.CurrentScene().Find("Menu Panel"), nullptr);
  ASSERT_EQ(tapFrames.size(), 2u);
  EXPECT_GT(tapFrames[1], tapFrames[0]);
  // Gives the unknown control another 60 frames to be looked for. It must stay pending, without a
  // tap and without being dropped.
  game.RunFrames(60);
  const std::vector<ScriptedPresses::Press> pending = presses.Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].control, "No Such Control");
  // Player settings are reached through static calls and can outlast this harness, so they are
  // reset for the tests that follow.
  StandardAssets::PlayerSettings::Reset();
}

TEST(ScenePresses, APressWaitsForItsFrame) {
  fl::test::GameHarness game;
  // With the menu already up for a while, the button is there to be pressed and only the frame
  // number can hold the press back.
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && game.CurrentScene().Find("Menu Panel"); }, 600));
  game.RunFrames(30);
  // If the count stands at 130, the press is due at 170. Running 39 frames reaches 169, one short,
  // so nothing may have been tapped yet.
  const std::int64_t due = game.Engine().GetClock().FrameCount() + 40;
  std::vector<std::int64_t> tapFrames;
  game.Engine().PersistentScene().CreateObject("Presses").AddComponent<ScriptedPresses>(
      [&](fl::Vec2 p) {
        tapFrames.push_back(game.Engine().GetClock().FrameCount());
        game.Tap(p);
      },
      std::vector<ScriptedPresses::Press>{{due, "Settings Button"}});
  game.RunFrames(39);
  EXPECT_TRUE(tapFrames.empty());
  EXPECT_EQ(game.CurrentScene().Find("Settings Panel"), nullptr);
  // Twelve more frames pass the due one and leave some over for the panel to open after the tap.
  game.RunFrames(12);
  ASSERT_EQ(tapFrames.size(), 1u);
  EXPECT_EQ(tapFrames[0], due);
  EXPECT_NE(game.CurrentScene().Find("Settings Panel"), nullptr);
  StandardAssets::PlayerSettings::Reset();
}

}  // namespace
