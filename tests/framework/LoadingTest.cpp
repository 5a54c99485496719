// Scene loading pieces of scene 0: the fade, the loading bar, the black loading image and
// the load-operation counter.
#include <gtest/gtest.h>

#include <string>

#include "framework/FadeScript.h"
#include "framework/LoadBlackImage.h"
#include "framework/LoadFillBar.h"
#include "framework/LoadScript.h"
#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "scenes/StartupScene.h"
#include "tests/support/GameHarness.h"

namespace {

using fl::test::FadeAlpha;
using fl::test::GameHarness;
using StandardAssets::FadeScript;
using StandardAssets::LoadFillBar;
using StandardAssets::LoadScript;
using StandardAssets::SA;
using StandardAssets::SettingsData;

// Scene 0 held by a loading bar for about 1.36 s, with frames of 3/64 s: 0.1875 s (half of
// the default fade) is exactly four frames.
GameHarness::Options HeldSceneZero(double frameTime = 3.0 / 64.0) {
  // The bar waits 0.1 s and then fills as t^3 / 2, which reaches 1 at t = 1.26 s; together that
  // gives the 1.36 s. The tests of the fade need scene 0 to stay alive that long.
  GameHarness::Options options;
  options.frameTime = frameTime;
  options.loadingBar = true;
  options.settings = [](SettingsData& s) {
    s.loadSettings.loadingType = SettingsData::LoadingType::directly;
    s.loadSettings.loadingStyle = SettingsData::LoadingStyle::loadingScreen;
  };
  return options;
}

TEST(Fade, HalfWayAtHalfTheFadeTimeAndExactlyClearAtTheEnd) {
  GameHarness game(HeldSceneZero());
  // The first frame already moves the fade on, so this one and the three below make the four
  // frames of the half-way point.
  game.RunFrames(1);
  ASSERT_NE(FadeScript::fadeScript, nullptr);
  FadeScript& fade = *FadeScript::fadeScript;
  EXPECT_TRUE(fade.animate);
  // The fade blocks pointer input while it runs and has to let go once it is clear, or the screen
  // beneath could not be used.
  EXPECT_TRUE(fl::test::FadeCatchesPointer(fade));
  game.RunFrames(3);  // 0.1875 s
  EXPECT_FLOAT_EQ(FadeAlpha(fade), 0.5f);
  EXPECT_TRUE(fade.animate);
  game.RunFrames(4);  // 0.375 s
  // Compared exactly, unlike the half-way value: the fade must land on its end colour and not
  // merely come near it.
  EXPECT_EQ(FadeAlpha(fade), 0.0f);
  EXPECT_FALSE(fade.animate);
  EXPECT_FALSE(fl::test::FadeCatchesPointer(fade));
  // Further frames must not carry the alpha past its end.
  game.RunFrames(4);
  EXPECT_EQ(FadeAlpha(fade), 0.0f);
  // The fade is black whatever the loading colour.
  const fl::Color c = fl::test::FadeColor(fade);
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
}

TEST(Fade, FadeToBlackEndsOnRealTimeAndRunsItsActionOnce) {
  GameHarness game(HeldSceneZero());
  // Ten frames are 0.46875 s, longer than the 0.375 s opening fade, so the alpha is 0 and no fade
  // is running.
  game.RunFrames(10);
  int done = 0;
  game.Engine().GetClock().SetTimeScale(0.0f);
  // The action holds a reference to the counter, so the counter has to outlive the fade.
  FadeScript::StartFade(true, [&] { ++done; });
  // No frame has run since StartFade, so the call itself sets the start colour, which is clear for
  // a fade to black.
  EXPECT_EQ(FadeAlpha(*FadeScript::fadeScript), 0.0f);
  // Seven frames are 0.328 s, still short of the end; the eighth makes exactly 0.375 s and runs
  // the action.
  game.RunFrames(7);
  EXPECT_EQ(done, 0);
  EXPECT_LT(FadeAlpha(*FadeScript::fadeScript), 1.0f);
  game.RunFrames(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(FadeAlpha(*FadeScript::fadeScript), 1.0f);
  // The finished fade must not call its action again in later frames.
  game.RunFrames(10);
  EXPECT_EQ(done, 1);
}

TEST(Fade, RestartMidWayDropsTheEarlierAction) {
  GameHarness game(HeldSceneZero());
  game.RunFrames(10);
  int first = 0;
  int second = 0;
  FadeScript::StartFade(true, [&] { ++first; });
  // Four frames are 0.1875 s, so the first fade is interrupted at its middle.
  game.RunFrames(4);
  EXPECT_FLOAT_EQ(FadeAlpha(*FadeScript::fadeScript), 0.5f);
  FadeScript::StartFade(false, [&] { ++second; });
  // A new fade starts from its own start colour, not from where the old one was.
  EXPECT_EQ(FadeAlpha(*FadeScript::fadeScript), 1.0f);
  // Twelve frames are 0.5625 s, enough for either fade to have ended, so a zero for the first
  // action means it was dropped and not just late.
  game.RunFrames(12);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(FadeAlpha(*FadeScript::fadeScript), 0.0f);
}

TEST(LoadingBar, FillsAsHalfTheCubeOfItsTimeWhenLoadingDirectly) {
  GameHarness game(HeldSceneZero(1.0 / 64.0));
  game.RunFrames(1);
  ASSERT_NE(LoadFillBar::loadFillBar, nullptr);
  LoadFillBar& bar = *LoadFillBar::loadFillBar;
  EXPECT_EQ(bar.fillImage->FillAmount(), 0.0f);
  // The 0.1 s timer, begun in frame 1, ends in frame 8, the first at which 0.1 s have passed
  // (7/64 s; frame 7 is only 6/64 s on); from then each post-update adds one frame.
  game.RunFrames(6);
  ASSERT_FALSE(bar.startFill);
  game.RunFrames(1);
  ASSERT_TRUE(bar.startFill);
  // Frame 8 already added one frame of filling, so 63 more make 64. With t = 1 the fill is 1^3 / 2
  // = 0.5.
  game.RunFrames(63);  // 64 frames of filling: t = 1 s
  EXPECT_FLOAT_EQ(bar.fillImage->FillAmount(), 0.5f);
  // One operation is still open, which is what keeps the loader in scene 0.
  EXPECT_EQ(LoadScript::LoadOperationCount(), 1);
  // Full at 2^(1/3) s: the operation goes and the loader moves on.
  EXPECT_TRUE(game.RunUntil([&] { return LoadScript::LoadOperationCount() == 0; }, 30));
  // At 81 frames t is 1.265625 and t^3 / 2 is about 1.014, so an exact 1 shows that the fill is
  // capped.
  EXPECT_EQ(bar.fillImage->FillAmount(), 1.0f);
  EXPECT_FALSE(bar.Enabled());
}

TEST(LoadingBar, WithAsyncStaysEmptyUntilSceneOneWaitsThenLogsOnce) {
  GameHarness::Options options = HeldSceneZero(1.0 / 64.0);
  // Replaces the whole settings callback of the helper, so the loading style has to be given again
  // along with the type.
  options.settings = [](SettingsData& s) {
    s.loadSettings.loadingType = SettingsData::LoadingType::async;
    s.loadSettings.loadingStyle = SettingsData::LoadingStyle::loadingScreen;
  };
  GameHarness game(options);
  game.RunFrames(1);
  LoadFillBar* bar = LoadFillBar::loadFillBar;
  ASSERT_NE(bar, nullptr);
  fl::Image* fill = bar->fillImage;
  // Until the background load waits at 90 %, nothing moves.
  while (LoadScript::GetLoadProgress() < 1.0f && game.Engine().GetClock().RealTime() < 2.0) {
    game.RunFrames(1);
    // Asked again after the frame, because that frame may be the one in which the load became
    // ready and the bar was free to move.
    if (LoadScript::GetLoadProgress() < 1.0f) {
      EXPECT_EQ(fill->FillAmount(), 0.0f);
    }
  }
  ASSERT_EQ(LoadScript::GetLoadProgress(), 1.0f);
  // Full progress does not switch scenes by itself: scene 0 is still live while the bar fills.
  EXPECT_TRUE(game.InScene(0));
  // The bar belongs to scene 0, so its pointers are not used from here on and the log supplies the
  // evidence.
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 300));
  int finished = 0;
  for (const auto& e : game.Logs().Entries()) {
    if (e.message == "LoadBarFinished()") {
      EXPECT_EQ(e.level, fl::LogLevel::Info);
      ++finished;
    }
  }
  EXPECT_EQ(finished, 1);
}

TEST(LoadingBar, WithoutItsImageReportsAndTakesNoPart) {
  GameHarness::Options options;
  options.frameTime = 1.0 / 64.0;
  // Holds back the usual first load, so that the scene 0 registered below is the one that runs.
  options.loadFirstScene = false;
  GameHarness game(options);
  game.Engine().RegisterScene(0, "Startup", [](fl::Scene& scene) {
    BuildStartupScene(scene, false);
    // The component is added without giving it a fillImage, which is the condition under test.
    scene.CreateObject("Broken bar").AddComponent<LoadFillBar>();
  });
  game.Engine().LoadScene(0);
  game.RunFrames(1);
  EXPECT_EQ(game.Logs().Count(fl::LogLevel::Error), 1);
  EXPECT_TRUE(game.Logs().Contains("SA: Set fillImage in Load Scene."));
  EXPECT_EQ(LoadScript::LoadOperationCount(), 1);
  // Reaching scene 1 shows that a bar without its image does not hold the loading up.
  EXPECT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 60));
}

struct BlackImageCase {
  const char* name;
  SettingsData::LoadingStyle style;
  bool shown;
};
class BlackImage : public ::testing::TestWithParam<BlackImageCase> {};

TEST_P(BlackImage, ShownOnlyInTheBlackStyleInTheLoadingColour) {
  GameHarness::Options options;
  options.loadingBar = false;
  const fl::Color colour{0.25f, 0.5f, 0.75f, 1.0f};
  const auto style = GetParam().style;
  // The callback refers to local variables, which are declared before the harness and so outlive
  // it.
  options.settings = [&](SettingsData& s) {
    s.loadSettings.loadingStyle = style;
    s.loadSettings.loadingColor = colour;
  };
  GameHarness game(options);
  game.RunFrames(2);
  auto images = game.CurrentScene().FindComponents<StandardAssets::LoadBlackImage>(true);
  // A fatal check, because the next line takes the first element.
  ASSERT_EQ(images.size(), 1u);
  fl::Image* image = images[0]->Owner().GetComponent<fl::Image>();
  ASSERT_NE(image, nullptr);
  // The style decides whether the image is enabled; the colour is applied in both styles, so it is
  // checked for the hidden image too.
  EXPECT_EQ(image->Enabled(), GetParam().shown);
  EXPECT_EQ(image->Color(), colour);
}

INSTANTIATE_TEST_SUITE_P(Loading, BlackImage,
                         ::testing::Values(BlackImageCase{"Black", SettingsData::LoadingStyle::black, true},
                                           BlackImageCase{"LoadingScreen",
                                                          SettingsData::LoadingStyle::loadingScreen, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadCounter, BelowZeroRunsTheLoadingEndAgainAtEveryCheck) {
  GameHarness game;
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 300));
  int runs = 0;
  // Added after loading has finished, so it has not run yet and its count starts from zero.
  LoadScript::loadScript->loadEnd.push_back({nullptr, [&] { ++runs; }});
  // Passing false takes one operation off. The count goes from 0 to -1, and the same call runs the
  // end actions.
  LoadScript::AddLoadOperation(false, "extra");
  EXPECT_EQ(LoadScript::LoadOperationCount(), -1);
  EXPECT_EQ(runs, 1);
  // The count is still -1, and the action stays in the list after running, so another check runs
  // it again.
  LoadScript::CheckLoadOperations();
  EXPECT_EQ(runs, 2);
  // The loaders of scene 0 are gone and took their actions with them.
  game.RunSeconds(1.0);
  EXPECT_TRUE(game.InScene(1));
  EXPECT_EQ(LoadScript::loadScript->loadEnd.size(), 1u);
}

}  // namespace
