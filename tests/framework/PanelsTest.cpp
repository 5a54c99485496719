/*
 * Tests the panel manager, the buttons, the level captions and the haptic gate on a bare engine
 * with a headless backend. The fixture clears the shared statics before and after a test, and the
 * other fixtures here build on it. Objects are created in the current scene and a frame is run so
 * that their components can set themselves up; after that the tests call the components directly
 * or run more frames. Panel results are compared as the complete set of active panel names, so a
 * panel wrongly left open fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/ButtonClick.h"
#include "framework/GetCurrentLevel.h"
#include "framework/PanelManager.h"
#include "framework/PanelTypeHolder.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/services/Services.h"
#include "platform/ui/Text.h"
#include "progression/GameManager.h"
#include "tests/support/GameHarness.h"

using namespace StandardAssets;

namespace {

using Visible = std::set<std::string>;

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager, the save record and the gate are static and would otherwise carry over from the
    // test before.
    fl::test::GameHarness::ResetStatics();
    SA::SaveData = std::make_unique<SaveData>();
  }
  void TearDown() override {
    // Drops any service a test has installed, such as the recording haptics. TearDown runs before
    // the members are destroyed, so the engine and its scene still exist here.
    fl::Services::ResetToDefaults();
    fl::test::GameHarness::ResetStatics();
  }

  // A canvas with every panel type; win and dev were left active, menu inactive, and the
  // manager sits on a child object so it must look from the top of its hierarchy.
  void BuildPanels(const std::vector<PanelType>& types) {
    fl::SceneObject& canvas = engine.CurrentScene().CreateObject("Canvas");
    for (PanelType t : types) {
      fl::SceneObject& panel =
          engine.CurrentScene().CreateObject(std::string(PanelTypeName(t)), &canvas.GetTransform());
      // The object is named after its type, and those names are what Shown returns.
      panel.AddComponent<PanelTypeHolder>(t);
      panel.SetActive(t == PanelType::win || t == PanelType::dev);
      // Kept in the order of the list passed in, because some tests pick panels by index.
      holders.push_back(&panel);
    }
    fl::SceneObject& managerObject = engine.CurrentScene().CreateObject("Manager", &canvas.GetTransform());
    panels = &managerObject.AddComponent<PanelManager>();
    // The manager collects its panels and shows the menu during this frame, so all panels must
    // exist before it.
    engine.RunFrame();
  }
  void BuildAll() {
    BuildPanels({PanelType::menu, PanelType::game, PanelType::win, PanelType::lose, PanelType::level,
                 PanelType::coins, PanelType::settings, PanelType::dev});
  }
  // Looks at the panel's own active flag. Being a set, it merges two panels of the same name, so a
  // test with duplicates has to look at the holders.
  Visible Shown() const {
    Visible out;
    for (const fl::SceneObject* p : holders)
      if (p->ActiveSelf()) out.insert(p->Name());
    return out;
  }

  // The engine is built on the backend, so the backend is declared first and destroyed last.
  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
  fl::LogCapture log;
  // Plain pointers to objects that the scene owns.
  std::vector<fl::SceneObject*> holders;
  PanelManager* panels = nullptr;
};

TEST_F(PanelsTest, SetUpShowsExactlyTheMenu) {
  BuildAll();
  EXPECT_EQ(PanelManager::manager, panels);
  EXPECT_EQ(panels->allPanels.size(), 8u);
  // The menu comes with the level and coins panels, while win and dev, left active in the scene,
  // have been closed.
  EXPECT_EQ(Shown(), (Visible{"menu", "level", "coins"}));
  EXPECT_TRUE(log.Contains("Game scene ready"));
}

// One switching step of the panel manager, as a callable.
std::function<void(PanelManager&)> Step(void (PanelManager::*op)()) {
  // The member pointer is copied into the callable, so it remains valid after this function
  // returns.
  return [op](PanelManager& m) { (m.*op)(); };
}

// The steps run in order on one manager, and shown is the complete set expected after the last of
// them.
struct SwitchCase {
  const char* name;
  std::vector<std::function<void(PanelManager&)>> steps;
  Visible shown;
};

// Takes the parameter interface alone, since PanelsTest already derives from the test base class
// and a second copy would be ambiguous.
class PanelSwitchTest : public PanelsTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PanelSwitchTest, Shows) {
  BuildAll();
  for (const auto& step : GetParam().steps) step(*panels);
  EXPECT_EQ(Shown(), GetParam().shown);
  // All panel types exist here, so a warning would mean that a switch looked for something else.
  EXPECT_EQ(log.Count(fl::LogLevel::Warning), 0);
}

// Coins stay with the menu, game, win and lose panels; the level panel goes with menu and game
// alone. Settings and dev stand by themselves.
INSTANTIATE_TEST_SUITE_P(
    Switches, PanelSwitchTest,
    ::testing::Values(
        SwitchCase{"Game", {Step(&PanelManager::GamePanel)}, {"game", "level", "coins"}},
        SwitchCase{"Win", {Step(&PanelManager::GamePanel), Step(&PanelManager::WinPanel)}, {"win", "coins"}},
        SwitchCase{
            "Lose", {Step(&PanelManager::GamePanel), Step(&PanelManager::LosePanel)}, {"lose", "coins"}},
        SwitchCase{"Settings", {Step(&PanelManager::SettingsPanel)}, {"settings"}},
        SwitchCase{"Dev", {Step(&PanelManager::DevPanel)}, {"dev"}},
        SwitchCase{
            "BackToMenu",
            {Step(&PanelManager::GamePanel), Step(&PanelManager::WinPanel), Step(&PanelManager::MenuPanel)},
            {"menu", "level", "coins"}},
        SwitchCase{"HideAll", {Step(&PanelManager::DisableAll)}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelsTest, OnlyTheFirstHolderOfATypeIsSwitched) {
  // Index 1 is the first game panel and index 2 its duplicate; both start inactive.
  BuildPanels({PanelType::menu, PanelType::game, PanelType::game, PanelType::level, PanelType::coins});
  panels->GamePanel();
  EXPECT_TRUE(holders[1]->ActiveSelf());
  EXPECT_FALSE(holders[2]->ActiveSelf());
}

TEST_F(PanelsTest, MissingPanelWarnsAndChangesNothing) {
  BuildPanels({PanelType::menu, PanelType::game, PanelType::level, PanelType::coins});
  panels->DevPanel();
  EXPECT_TRUE(log.Contains("SA: Panel not found: dev"));
  EXPECT_EQ(log.Count(fl::LogLevel::Warning), 1);
  EXPECT_EQ(Shown(), Visible{});  // DisableAll ran before the lookup, as the switch says
  panels->MenuPanel();
  // Activate by itself hides nothing, so asking for the missing panel leaves the menu set as it
  // was.
  panels->Activate(PanelType::dev, true);
  EXPECT_EQ(Shown(), (Visible{"menu", "level", "coins"}));
}

// ---- ButtonClick ----

class ButtonTest : public PanelsTest {
 protected:
  ButtonClick& MakeButton(bool singleClick, bool callOnHold) {
    fl::SceneObject& o = engine.CurrentScene().CreateObject("Button");
    // An uneven scale other than one shows whether the animation works from the button's own rest
    // scale.
    o.GetTransform().SetLocalScale(fl::Vec3(2.0f, 1.0f, 1.0f));
    auto& b = o.AddComponent<ButtonClick>();
    // The options are set before the first frame, so the button starts up with them in place.
    b.singleClick = singleClick;
    b.callOnHold = callOnHold;
    b.onClick.push_back([this] { ++fired; });
    engine.RunFrame();
    return b;
  }
  // Sends the three events in the order of a real click, with no frame between them.
  void Click(ButtonClick& b) {
    b.OnPointerDown({});
    b.OnPointerUp({});
    b.OnPointerClick({});
  }
  int fired = 0;
};

TEST_F(ButtonTest, SingleClickFiresOnce) {
  ButtonClick& b = MakeButton(true, false);
  Click(b);
  Click(b);
  Click(b);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(b.startAnimate);  // later presses still animate
}

TEST_F(ButtonTest, RepeatedClicksFireEachTime) {
  ButtonClick& b = MakeButton(false, false);
  Click(b);
  Click(b);
  EXPECT_EQ(fired, 2);
}

TEST_F(ButtonTest, CallOnHoldFiresOnPressNotOnClick) {
  ButtonClick& b = MakeButton(false, true);
  b.OnPointerDown({});
  EXPECT_EQ(fired, 1);
  b.OnPointerUp({});
  // The click event still arrives after a hold button is released and must not fire it a second
  // time.
  b.OnPointerClick({});
  EXPECT_EQ(fired, 1);
}

TEST_F(ButtonTest, FiringPlaysALightHapticThroughTheGate) {
  auto haptics = std::make_unique<fl::RecordingHaptics>();
  // Ownership moves to Services on the next line; this pointer stays usable until TearDown
  // restores the defaults.
  fl::RecordingHaptics* recorded = haptics.get();
  fl::Services::SetHaptics(std::move(haptics));
  ButtonClick& b = MakeButton(false, false);
  // The gate is opened by hand, and this scene has no GameManager to open it again after the first
  // pulse.
  GameManager::canPlayHaptic = true;
  Click(b);
  Click(b);  // gate closed by the first pulse
  EXPECT_EQ(recorded->pulses, std::vector<int>{static_cast<int>(SA::HapticTypes::LightImpact)});
  // The gate limits the haptics alone: the second click still runs the button's action.
  EXPECT_EQ(fired, 2);
}

TEST_F(ButtonTest, PressScaleOnRealTimeAndBackToExactRest) {
  ButtonClick& b = MakeButton(false, false);
  fl::Transform& t = b.Owner().GetTransform();
  const fl::Vec3 rest = t.LocalScale();
  engine.GetClock().SetTimeScale(0.0f);  // a paused game clock does not stop the animation
  b.OnPointerDown({});
  engine.RunFrame();
  // The scale moves at 3 units a second, so one frame of 1/60 s covers a distance of 0.05.
  EXPECT_NEAR(glm::length(t.LocalScale() - rest), 3.0f / 60.0f, 1e-5f);
  // From (2, 1, 1) to 0.875 of it is a distance of about 0.306, or some 7 frames at that speed, so
  // 30 are ample.
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  EXPECT_EQ(t.LocalScale(), rest * 0.875f);
  b.OnPointerUp({});
  for (int i = 0; i < 30; ++i) engine.RunFrame();
  // Exact equality matters: a small error left after a press would add up over many presses.
  EXPECT_EQ(t.LocalScale(), rest);
  EXPECT_FALSE(b.startAnimate);
  EXPECT_FALSE(b.animateUp);
}

TEST_F(ButtonTest, RestScaleIsTakenAgainAfterReEnabling) {
  ButtonClick& b = MakeButton(false, false);
  b.OnPointerDown({});
  EXPECT_EQ(b.currentScale, fl::Vec3(2.0f, 1.0f, 1.0f));
  // No frame runs between switching off and on, so the new scale must be picked up through the
  // re-enabling or the next press.
  b.Owner().SetActive(false);
  b.Owner().GetTransform().SetLocalScale(fl::Vec3(3.0f));
  b.Owner().SetActive(true);
  b.OnPointerDown({});
  EXPECT_EQ(b.currentScale, fl::Vec3(3.0f));
}

// ---- GetCurrentLevel ----

struct CaptionCase {
  GetCurrentLevel::TextType type;
  int level;
  std::string caption;
};

class CaptionTest : public PanelsTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, DefaultWords) {
  SA::Settings = std::make_shared<SettingsData>();
  SA::SaveData->level = GetParam().level;
  fl::SceneObject& o = engine.CurrentScene().CreateObject("Caption");
  // The caption is written into the Text on the same object, so that component is added first.
  o.AddComponent<fl::Text>();
  o.AddComponent<GetCurrentLevel>(GetParam().type);
  engine.RunFrame();
  EXPECT_EQ(o.GetComponent<fl::Text>()->String(), GetParam().caption);
}

// The stored level counts from zero, so 4 reads as LEVEL 5; the completed caption prints the
// stored value unchanged. The last row is the largest 32-bit integer, where adding one needs a
// wider type.
INSTANTIATE_TEST_SUITE_P(
    LevelFour, CaptionTest,
    ::testing::Values(CaptionCase{GetCurrentLevel::TextType::level, 4, "LEVEL 5"},
                      // the win has raised the level to 5 by the time the win panel shows
                      CaptionCase{GetCurrentLevel::TextType::levelCompleted, 5, "LEVEL 5 COMPLETED!"},
                      CaptionCase{GetCurrentLevel::TextType::levelFailed, 4, "LEVEL 5 FAILED!"},
                      CaptionCase{GetCurrentLevel::TextType::level, 2147483647, "LEVEL 2147483648"}));

TEST_F(PanelsTest, CaptionUsesTheSettingsWords) {
  auto settings = std::make_shared<SettingsData>();
  settings->uiSettings.levelText = "STAGE";
  settings->uiSettings.levelFailedText = "LOST";
  SA::Settings = settings;
  SA::SaveData->level = 0;
  // Caption can be called without a scene object. Stored level 0 gives 1, and the words are joined
  // with spaces.
  EXPECT_EQ(GetCurrentLevel::Caption(GetCurrentLevel::TextType::levelFailed), "STAGE 1 LOST");
}

// ---- haptic gate ----

TEST_F(PanelsTest, HapticGateOpensAfterATenthOfGameTime) {
  auto& gm = engine.CurrentScene().CreateObject("GM").AddComponent<GameManager>();
  // No frame has run since the component was added, so adding it is enough to set the instance.
  EXPECT_EQ(GameManager::instance, &gm);
  EXPECT_FALSE(GameManager::canPlayHaptic);
  for (int i = 0; i < 5; ++i) engine.RunFrame();  // 5/60 s
  EXPECT_FALSE(GameManager::canPlayHaptic);
  // Six frames are nominally 0.1 s and rounding could put them on either side, so the test goes on
  // to seven, about 0.117 s.
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_TRUE(GameManager::canPlayHaptic);
  // An exact zero shows that the timer was cleared on opening and does not count while the gate is
  // open.
  EXPECT_EQ(gm.HapticTime(), 0.0f);
  // On a paused game clock nothing accumulates.
  GameManager::canPlayHaptic = false;
  engine.GetClock().SetTimeScale(0.0f);
  // Twenty frames are a third of a second of real time, over three times what the gate would need
  // on a running game clock.
  for (int i = 0; i < 20; ++i) engine.RunFrame();
  EXPECT_FALSE(GameManager::canPlayHaptic);
}

}  // namespace
