// Start-up from scene 0 to the game scene: the load-operation counter, the loading-end
// action and the moment scene 1 appears, for each loading type, style and bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FadeScript.h"
#include "framework/Initialize.h"
#include "framework/LoadScript.h"
#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "tests/support/GameHarness.h"

namespace {

using StandardAssets::FadeScript;
using StandardAssets::LoadScript;
using StandardAssets::SA;
using StandardAssets::SettingsData;
using LoadingType = SettingsData::LoadingType;
using LoadingStyle = SettingsData::LoadingStyle;
using fl::test::GameHarness;

// Frames of 1/64 s keep every time sum exact.
constexpr double kFrame = 1.0 / 64.0;

struct StartupCase {
  const char* name;
  LoadingType type;
  LoadingStyle style;
  bool loadingBar;
  std::vector<int> counterValues;  // the counter as seen after each frame, repeats dropped
  double sceneOneAt;               // when scene 1 should appear at the earliest, seconds
};

// Counts the switches into scene 1; a new scene is built before the old one goes, so each
// switch shows as a change of the current scene's address.
struct SceneSwitches {
  explicit SceneSwitches(GameHarness& g) : game(g), last(&g.CurrentScene()) {}
  void Check() {
    fl::Scene* now = &game.CurrentScene();
    if (now != last && now->BuildIndex() == 1) ++intoSceneOne;
    last = now;
  }
  GameHarness& game;
  fl::Scene* last;
  int intoSceneOne = 0;
};

class StartupSequence : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupSequence, CounterAndSceneOneMoment) {
  const StartupCase& c = GetParam();
  GameHarness::Options options;
  options.frameTime = kFrame;
  options.loadingBar = c.loadingBar;
  options.settings = [&](SettingsData& s) {
    s.loadSettings.loadingType = c.type;
    s.loadSettings.loadingStyle = c.style;
  };
  GameHarness game(options);

  SceneSwitches switches(game);
  std::vector<int> counter{LoadScript::LoadOperationCount()};
  int loadEndRuns = 0;
  bool listening = false;
  double sceneOneTime = -1.0;
  float alphaBeforeSwitch = -1.0f;
  bool fadeRunningBeforeSwitch = true;
  for (int frame = 1; frame <= 400 && sceneOneTime < 0.0; ++frame) {
    if (FadeScript::fadeScript) {
      alphaBeforeSwitch = fl::test::FadeAlpha(*FadeScript::fadeScript);
      fadeRunningBeforeSwitch = FadeScript::fadeScript->animate;
    }
    game.RunFrames(1);
    switches.Check();
    if (!listening && LoadScript::loadScript) {
      LoadScript::loadScript->loadEnd.push_back({nullptr, [&] { ++loadEndRuns; }});
      listening = true;
    }
    if (counter.back() != LoadScript::LoadOperationCount())
      counter.push_back(LoadScript::LoadOperationCount());
    if (game.InScene(1)) sceneOneTime = frame * kFrame;
  }

  EXPECT_EQ(counter, c.counterValues);
  EXPECT_EQ(loadEndRuns, 1);
  ASSERT_GT(sceneOneTime, 0.0) << "scene 1 never appeared";
  EXPECT_GE(sceneOneTime, c.sceneOneAt - kFrame);
  EXPECT_LE(sceneOneTime, c.sceneOneAt + 4 * kFrame);
  // The switch happened behind a black screen, once the fade to black was over.
  EXPECT_FLOAT_EQ(alphaBeforeSwitch, 1.0f);
  EXPECT_FALSE(fadeRunningBeforeSwitch);

  // Nothing switches again afterwards, and scene 1 fades in from black.
  for (int i = 0; i < 64; ++i) {
    game.RunFrames(1);
    switches.Check();
  }
  EXPECT_TRUE(game.InScene(1));
  EXPECT_EQ(switches.intoSceneOne, 1);
  ASSERT_NE(FadeScript::fadeScript, nullptr);
  EXPECT_FLOAT_EQ(fl::test::FadeAlpha(*FadeScript::fadeScript), 0.0f);
}

// The bar starts moving 0.1 s in (after the fade-in with async, once scene 1 waits at 90 %)
// and is full 1.26 s later (0.5 t^3 = 1); the fade to black then takes 0.375 s.
const double kBarFill = 1.2599210498948732;
INSTANTIATE_TEST_SUITE_P(
    Startup, StartupSequence,
    ::testing::Values(
        StartupCase{
            "DirectBlack", LoadingType::directly, LoadingStyle::black, false, {0, 1, 0}, 0.25 + 0.375},
        StartupCase{
            "DirectBlackBar", LoadingType::directly, LoadingStyle::black, true, {0, 2, 1, 0}, 0.25 + 0.375},
        StartupCase{"DirectScreen",
                    LoadingType::directly,
                    LoadingStyle::loadingScreen,
                    false,
                    {0, 1, 0},
                    0.25 + 0.375},
        StartupCase{"DirectScreenBar",
                    LoadingType::directly,
                    LoadingStyle::loadingScreen,
                    true,
                    {0, 2, 1, 0},
                    0.1 + kBarFill + 0.375},
        StartupCase{"AsyncBlack", LoadingType::async, LoadingStyle::black, false, {0, 1, 0}, 0.25 + 0.375},
        StartupCase{
            "AsyncBlackBar", LoadingType::async, LoadingStyle::black, true, {0, 2, 1, 0}, 0.25 + 0.375},
        StartupCase{"AsyncScreenBar",
                    LoadingType::async,
                    LoadingStyle::loadingScreen,
                    true,
                    {0, 2, 1, 0},
                    0.375 + kBarFill + 0.375}),
    [](const ::testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// With async, the black style and a fade longer than the 0.25 s timer, the loading-end
// action comes while scene 0 is still fading in; scene 1 must still appear, once, behind black.
TEST(StartupAsync, LongFadeStillSwitchesOnceBehindBlack) {
  for (float fadeTime : {0.3f, 0.5f, 1.0f}) {
    SCOPED_TRACE(fadeTime);
    GameHarness::Options options;
    options.frameTime = kFrame;
    options.loadingBar = false;
    options.settings = [&](SettingsData& s) {
      s.loadSettings.loadingType = LoadingType::async;
      s.loadSettings.loadingStyle = LoadingStyle::black;
      s.otherSettings.fadeTime = fadeTime;
    };
    GameHarness game(options);
    SceneSwitches switches(game);

    float alphaBefore = -1.0f;
    bool runningBefore = true;
    const bool reached = game.RunUntil(
        [&] {
          switches.Check();
          if (game.InScene(1)) return true;
          alphaBefore = fl::test::FadeAlpha(*FadeScript::fadeScript);
          runningBefore = FadeScript::fadeScript->animate;
          return false;
        },
        600);
    ASSERT_TRUE(reached);
    EXPECT_FLOAT_EQ(alphaBefore, 1.0f);
    EXPECT_FALSE(runningBefore);
    // Not before the timer and the whole fade to black.
    EXPECT_GE(game.Engine().GetClock().RealTime(), 0.25 + fadeTime - 1e-6);
    for (int i = 0; i < 64; ++i) {
      game.RunFrames(1);
      switches.Check();
    }
    EXPECT_TRUE(game.InScene(1));
    EXPECT_EQ(switches.intoSceneOne, 1);
    EXPECT_TRUE(game.Logs().Contains("SA: Loading async"));
  }
}

TEST(Startup, BootstrapKeepsItsObjectAndAddsTheServiceComponentsInOrder) {
  GameHarness game;
  game.RunFrames(1);
  ASSERT_NE(SA::Init, nullptr);
  ASSERT_NE(SA::instance, nullptr);
  fl::SceneObject& boot = SA::Init->Owner();
  EXPECT_EQ(&boot.GetScene(), &game.Engine().PersistentScene());
  EXPECT_EQ(&SA::instance->Owner(), &boot);
  EXPECT_EQ(&LoadScript::loadScript->Owner(), &boot);
  EXPECT_FALSE(game.Engine().Pacing().verticalSync);
  EXPECT_EQ(game.Engine().Pacing().targetFrameRate, 60);
  ASSERT_EQ(boot.Components().size(), 8u);
  // The app-event service gets the identifier and locale from content, then analytics starts.
  ASSERT_EQ(game.AppEvents().calls.size(), 1u);
  EXPECT_EQ(game.AppEvents().calls[0].kind, fl::RecordingAppEvents::CallKind::Initialize);
  EXPECT_FALSE(game.AppEvents().calls[0].appId.empty());
  EXPECT_EQ(game.AppEvents().calls[0].locale, "en_US");
  ASSERT_EQ(game.Analytics().calls.size(), 1u);
  EXPECT_EQ(game.Analytics().calls[0].kind, fl::RecordingAnalytics::CallKind::Initialize);
  // The save record and the settings are there from the first frame.
  ASSERT_NE(SA::SaveData, nullptr);
  ASSERT_NE(SA::Settings, nullptr);
}

TEST(Startup, SecondBootstrapRemovesItselfAndLeavesTheFrameworkAlone) {
  GameHarness game;
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 300));
  StandardAssets::Initialize* first = SA::Init;
  SA* facade = SA::instance;
  LoadScript* loader = LoadScript::loadScript;
  auto settings = SA::Settings;
  const int counter = LoadScript::LoadOperationCount();
  const size_t appEventCalls = game.AppEvents().calls.size();

  SA::LoadScene(0);
  game.RunFrames(2);
  ASSERT_TRUE(game.InScene(0));
  EXPECT_EQ(SA::Init, first);
  EXPECT_EQ(SA::instance, facade);
  EXPECT_EQ(LoadScript::loadScript, loader);
  EXPECT_EQ(SA::Settings, settings);
  EXPECT_EQ(first->Owner().Components().size(), 8u);
  EXPECT_EQ(game.CurrentScene().FindComponents<StandardAssets::Initialize>(true).size(), 0u);
  EXPECT_EQ(game.Engine().PersistentScene().FindComponents<StandardAssets::Initialize>(true).size(), 1u);
  // The outside services are initialised again regardless.
  EXPECT_EQ(game.AppEvents().calls.size(), appEventCalls + 1);
  // Scene 0's loading bar may come and go again; nothing of the old loaders runs.
  game.RunSeconds(2.0);
  EXPECT_EQ(LoadScript::LoadOperationCount(), counter);
}

TEST(Startup, BootstrapOutsideSceneZeroLoadsSceneZero) {
  GameHarness::Options options;
  options.loadFirstScene = false;
  GameHarness game(options);
  game.Engine().RegisterScene(7, "Elsewhere", [](fl::Scene& scene) {
    scene.CreateObject("Bootstrap").AddComponent<StandardAssets::Initialize>();
  });
  game.Engine().LoadScene(7);
  game.RunFrames(1);
  EXPECT_TRUE(game.InScene(7));
  EXPECT_EQ(SA::Init, nullptr);
  EXPECT_EQ(SA::Settings, nullptr);
  EXPECT_EQ(LoadScript::loadScript, nullptr);
  game.RunFrames(1);
  EXPECT_TRUE(game.InScene(0));
  ASSERT_NE(SA::Init, nullptr);
  EXPECT_EQ(&SA::Init->Owner().GetScene(), &game.Engine().PersistentScene());
  EXPECT_TRUE(game.RunUntil([&] { return game.InScene(1); }, 300));
}

}  // namespace
