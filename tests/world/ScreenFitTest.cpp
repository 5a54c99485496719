// Fitting the view and the interface to the screen's shape.
#include <gtest/gtest.h>

#include <string>

#include "framework/PanelTypeHolder.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "tests/support/GameHarness.h"
#include "world/CanvasModifier.h"
#include "world/DepthTextureMode.h"
#include "world/FOVScaler.h"
#include "world/PanelSafeArea.h"
#include "world/TextScript.h"

namespace {

// Gives each test a headless engine whose screen can be changed at will. The screen is set first,
// and the components under test are then added, as several of them read it when added or in their
// first frame.
class ScreenFitTest : public ::testing::Test {
 protected:
  void Screen(int w, int h) {
    backend.SetScreenSize(w, h);
    engine.RunFrame();  // the engine takes the screen at the start of a frame
  }
  fl::Camera& MakeCamera() {
    return engine.CurrentScene().CreateObject("Main Camera").AddComponent<fl::Camera>();
  }

  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
};

// A screen size and the vertical field of view, in degrees, that the camera should end up with on
// it.
struct FovCase {
  const char* name;
  int width, height;
  float fieldOfView;
};

class ScreenFitFovTest : public ScreenFitTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(ScreenFitFovTest, TheCameraGetsTheTableValueBeforeItsFirstFrame) {
  const FovCase& c = GetParam();
  // Sets the screen before the scaler exists, so the first correction already sees the right
  // shape.
  Screen(c.width, c.height);
  fl::Camera& cam = MakeCamera();
  // A value that appears nowhere in the table, so a scaler that did nothing would fail every case.
  cam.SetFieldOfView(20.0f);
  auto& scaler = cam.Owner().AddComponent<FOVScaler>();
  engine.RunFrame();
  EXPECT_EQ(scaler.Cam(), &cam);
  EXPECT_NEAR(cam.FieldOfView(), c.fieldOfView, 0.005f);
}

// From 9:16 upwards the angle stays at 60. Narrower screens get a larger one that keeps the
// horizontal view: 2 * atan(tan(30) * 0.5625 / aspect). For 800 by 1600 the aspect is 0.5, tan(30)
// * 1.125 is about 0.6495, and twice its arctangent is 66.01 degrees.
INSTANTIATE_TEST_SUITE_P(Table, ScreenFitFovTest,
                         ::testing::Values(FovCase{"Portrait9x16", 900, 1600, 60.00f},
                                           FovCase{"Portrait1x2", 800, 1600, 66.01f},
                                           FovCase{"Portrait9x19_5", 900, 1950, 70.26f},
                                           FovCase{"Tablet3x4", 1200, 1600, 60.00f},
                                           FovCase{"Landscape16x9", 1600, 900, 60.00f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFitTest, TheDesignAspectGivesSixtyDegreesByEitherBranch) {
  // 0.5625 is 9/16 and exact in a float, and nextafter gives its direct neighbours. A jump between
  // the two formulas at the design aspect would show up in one of the three.
  EXPECT_NEAR(FOVScaler::VerticalFieldOfView(0.5625f), 60.0f, 1e-3f);
  EXPECT_NEAR(FOVScaler::VerticalFieldOfView(std::nextafter(0.5625f, 1.0f)), 60.0f, 1e-3f);
  EXPECT_NEAR(FOVScaler::VerticalFieldOfView(std::nextafter(0.5625f, 0.0f)), 60.0f, 1e-3f);
}

TEST_F(ScreenFitTest, AVirtualCameraIsLeftAloneAndUpdatingFollowsAResize) {
  Screen(800, 1600);
  fl::Camera& cam = MakeCamera();
  cam.SetFieldOfView(20.0f);
  // The flag is set after the component is added yet still prevents the correction, so it is read
  // no earlier than the first frame.
  cam.Owner().AddComponent<FOVScaler>().isVirtualCamera = true;
  engine.RunFrame();
  EXPECT_EQ(cam.FieldOfView(), 20.0f);

  fl::Camera& other = engine.CurrentScene().CreateObject("Other").AddComponent<fl::Camera>();
  other.SetMain(false);
  // A second scaler on the same object, with isVirtualCamera left at its default, does correct the
  // camera that the first one left alone.
  auto& scaler = cam.Owner().AddComponent<FOVScaler>();
  engine.RunFrame();
  EXPECT_NEAR(cam.FieldOfView(), 66.01f, 0.005f);
  // Without updating the correction is made once.
  Screen(900, 1950);
  // Screen() has already run a frame at the new size, so the scaler had its chance to change the
  // angle to 70.26 and did not take it.
  EXPECT_NEAR(cam.FieldOfView(), 66.01f, 0.005f);
  // Switching this on makes the same scaler correct again in the next frame, without being added
  // anew.
  scaler.updateInEditor = true;
  engine.RunFrame();
  EXPECT_NEAR(cam.FieldOfView(), 70.26f, 0.005f);
}

// A screen size and the match factor expected for it: 0 scales the canvas by width, 1 by height.
struct MatchCase {
  const char* name;
  int width, height;
  float match;
};

class ScreenFitMatchTest : public ScreenFitTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ScreenFitMatchTest, TheCanvasFollowsWidthBelowSixTenthsAndHeightFromThere) {
  const MatchCase& c = GetParam();
  Screen(c.width, c.height);
  // The camera has to exist before the canvas is set up: the modifier hands it to the canvas, and
  // without one the match factor is not touched.
  fl::Camera& cam = MakeCamera();
  engine.RunFrame();
  fl::SceneObject& o = engine.CurrentScene().CreateObject("Canvas");
  auto& canvas = o.AddComponent<fl::Canvas>();
  auto& scaler = o.AddComponent<fl::CanvasScaler>();
  // The reference size and match factor start at values that no case expects, so each check proves
  // that the modifier overwrote them.
  scaler.SetReferenceResolution(fl::Vec2(100.0f, 100.0f));
  scaler.SetMatchFactor(0.5f);
  o.AddComponent<CanvasModifier>();
  // No frame has run since the modifier was added, so its work is done by the time AddComponent
  // returns.
  EXPECT_EQ(scaler.MatchFactor(), c.match);
  EXPECT_EQ(scaler.Mode(), fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_EQ(scaler.ReferenceResolution(), fl::Vec2(720.0f, 1280.0f));
  EXPECT_EQ(canvas.WorldCamera(), &cam);
  // At 590 by 1000 the width decides, 590 / 720 = 0.819; at 600 by 1000 the height does, 1000 /
  // 1280 = 0.781.
  const float expected = c.match == 0.0f ? c.width / 720.0f : c.height / 1280.0f;
  EXPECT_NEAR(canvas.ScaleFactor(), expected, 1e-4f);
}

// The first two cases sit on either side of the limit, and an aspect of exactly 0.6 already
// belongs to the height side.
INSTANTIATE_TEST_SUITE_P(Table, ScreenFitMatchTest,
                         ::testing::Values(MatchCase{"Aspect0_59", 590, 1000, 0.0f},
                                           MatchCase{"Aspect0_6", 600, 1000, 1.0f},
                                           MatchCase{"Portrait9x16", 720, 1280, 0.0f},
                                           MatchCase{"Landscape", 1280, 720, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFitTest, WithoutACameraTheMatchStaysAndWithoutAScalerNothingBreaks) {
  Screen(1280, 720);
  fl::SceneObject& o = engine.CurrentScene().CreateObject("Canvas");
  o.AddComponent<fl::Canvas>();
  auto& scaler = o.AddComponent<fl::CanvasScaler>();
  scaler.SetMatchFactor(0.25f);
  o.AddComponent<CanvasModifier>();
  // With a camera this landscape screen would give 1. The match factor is skipped without one,
  // while the reference resolution is still set.
  EXPECT_EQ(scaler.MatchFactor(), 0.25f);
  EXPECT_EQ(scaler.ReferenceResolution(), fl::Vec2(720.0f, 1280.0f));
  fl::SceneObject& bare = engine.CurrentScene().CreateObject("Bare Canvas");
  bare.AddComponent<fl::Canvas>();
  bare.AddComponent<CanvasModifier>();
  // The modifier must cope with a missing scaler and must not add one itself.
  EXPECT_EQ(bare.GetComponent<fl::CanvasScaler>(), nullptr);
}

// A screen with its safe area, and the anchors that should come out as fractions of the screen
// size.
struct SafeAreaCase {
  const char* name;
  fl::ScreenInfo screen;
  fl::Vec2 anchorMin, anchorMax;
};

class ScreenFitSafeAreaTest : public ScreenFitTest, public ::testing::WithParamInterface<SafeAreaCase> {};

TEST_P(ScreenFitSafeAreaTest, ThePanelIsAnchoredToTheSafeAreaWithItsEdgesOnTheAnchors) {
  const SafeAreaCase& c = GetParam();
  // The engine takes the screen at the start of a frame, so one has to run before the panel is
  // created.
  backend.SetScreen(c.screen);
  engine.RunFrame();
  fl::SceneObject& o = engine.CurrentScene().CreateObject("Menu Panel");
  auto& rect = o.AddComponent<fl::UiRect>();
  // Uneven offsets, so that the check for zero below proves they were cleared.
  rect.SetOffsets(fl::Vec2(-10.0f, 5.0f), fl::Vec2(30.0f, 40.0f));
  auto& safe = o.AddComponent<PanelSafeArea>();
  EXPECT_EQ(safe.Panel, &rect);
  EXPECT_EQ(safe.LastSafeArea, c.screen.safeArea);
  // The component also renames its object, so a later lookup by the old name will not find it.
  EXPECT_EQ(o.Name(), "pan_safeArea");
  EXPECT_EQ(rect.OffsetMin(), fl::Vec2(0.0f));
  EXPECT_EQ(rect.OffsetMax(), fl::Vec2(0.0f));
  EXPECT_NEAR(rect.AnchorMin().x, c.anchorMin.x, 1e-6f);
  EXPECT_NEAR(rect.AnchorMin().y, c.anchorMin.y, 1e-6f);
  EXPECT_NEAR(rect.AnchorMax().x, c.anchorMax.x, 1e-6f);
  EXPECT_NEAR(rect.AnchorMax().y, c.anchorMax.y, 1e-6f);
}

// The lower anchor is the area's origin over the screen size and the upper one its far edge.
// NotchAndHomeBar gives 100 / 2000 = 0.05 and (100 + 1800) / 2000 = 0.95; LandscapeNotch gives 150
// / 2000 = 0.075 and (150 + 1700) / 2000 = 0.925.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenFitSafeAreaTest,
    ::testing::Values(SafeAreaCase{"NoCutOuts",
                                   fl::ScreenInfo{1000, 2000, fl::Rect{0, 0, 1000, 2000}},
                                   {0.0f, 0.0f},
                                   {1.0f, 1.0f}},
                      SafeAreaCase{"NotchAndHomeBar",
                                   fl::ScreenInfo{1000, 2000, fl::Rect{0, 100, 1000, 1800}},
                                   {0.0f, 0.05f},
                                   {1.0f, 0.95f}},
                      SafeAreaCase{"LandscapeNotch",
                                   fl::ScreenInfo{2000, 1000, fl::Rect{150, 0, 1700, 1000}},
                                   {0.075f, 0.0f},
                                   {0.925f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenFitTest, TheSafeAreaIsAppliedAtStartAndNotFollowedAfterTheFirstFrame) {
  backend.SetScreen(fl::ScreenInfo{1000, 2000, fl::Rect{0, 100, 1000, 1800}});
  engine.RunFrame();
  fl::SceneObject& o = engine.CurrentScene().CreateObject("Panel");
  auto& rect = o.AddComponent<fl::UiRect>();
  auto& safe = o.AddComponent<PanelSafeArea>();
  engine.RunFrame();
  EXPECT_FALSE(safe.Enabled()) << "the first frame switches it off";
  // Following this full-screen area would move the lower anchor to 0; it has to stay at 0.05.
  backend.SetScreen(fl::ScreenInfo{1000, 2000, fl::Rect{0, 0, 1000, 2000}});
  engine.RunFrame();
  EXPECT_NEAR(rect.AnchorMin().y, 0.05f, 1e-6f);
  // An unchanged safe area changes nothing but the offsets and the name.
  rect.SetAnchors(fl::Vec2(0.2f), fl::Vec2(0.8f));
  rect.SetOffsets(fl::Vec2(3.0f), fl::Vec2(4.0f));
  o.SetName("Panel");
  // Makes the remembered area equal to the current one, so Init() sees no change and leaves the
  // anchors at 0.2 and 0.8. It still clears the offsets and sets the name.
  safe.LastSafeArea = fl::Screen::SafeArea();
  safe.Init();
  EXPECT_EQ(rect.AnchorMin(), fl::Vec2(0.2f));
  EXPECT_EQ(rect.OffsetMax(), fl::Vec2(0.0f));
  EXPECT_EQ(o.Name(), "pan_safeArea");
}

TEST_F(ScreenFitTest, TheDepthComponentAddsBothTexturesToTheModesAlreadyOn) {
  fl::Camera& cam = MakeCamera();
  // One mode is switched on beforehand, so assigning the modes instead of adding to them would
  // lose it and fail.
  cam.SetDepthTextureModes(fl::Camera::kMotionVectors);
  cam.Owner().AddComponent<DepthTextureMode>();
  EXPECT_EQ(cam.DepthTextureModes(),
            fl::Camera::kMotionVectors | fl::Camera::kDepth | fl::Camera::kDepthNormals);
}

// The real game scene on a landscape screen with a notch.
TEST(SceneScreenFit, TheGameSceneStylesEveryTextAndFitsCameraCanvasesAndPanels) {
  fl::test::GameHarness game;
  // Set before the game runs, so that components which fit themselves only once see the notched
  // screen.
  game.Backend().SetScreen(fl::ScreenInfo{1600, 900, fl::Rect{80.0f, 0.0f, 1440.0f, 900.0f}});
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && game.CurrentScene().Find("Menu Panel"); }, 600));
  // Lets components that act in their first frame, as FOVScaler does, run before anything is
  // checked.
  game.RunFrames(2);
  fl::Scene& scene = game.CurrentScene();

  fl::SceneObject* canvas = scene.Find("Canvas");
  ASSERT_NE(canvas, nullptr);
  int texts = 0;
  for (fl::Text* text : canvas->GetComponentsInChildren<fl::Text>(true)) {
    ++texts;
    const TextScript* script = text->Owner().GetComponent<TextScript>();
    ASSERT_NE(script, nullptr) << text->Owner().Name() << " \"" << text->String() << "\" has no style";
    EXPECT_NE(script->textType, StandardAssets::TextType::none) << text->Owner().Name();
  }
  // Guards the loop above, which would pass without checking anything if it found no texts.
  EXPECT_GT(texts, 20);

  for (const char* name : {"Canvas", "Coin Layer", "Fade Canvas"}) {
    fl::SceneObject* o = scene.Find(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_NE(o->GetComponent<CanvasModifier>(), nullptr) << name;
    // 1600 / 900 is about 1.78, well above 0.6, so each canvas follows the height.
    EXPECT_EQ(o->GetComponent<fl::CanvasScaler>()->MatchFactor(), 1.0f) << name;
  }
  fl::Camera* cam = fl::Camera::Main();
  ASSERT_NE(cam, nullptr);
  EXPECT_NE(cam->Owner().GetComponent<FOVScaler>(), nullptr);
  EXPECT_NEAR(cam->FieldOfView(), 60.0f, 0.01f);
  // Masked to the two bits in question, so other modes on the camera do not matter.
  EXPECT_EQ(cam->DepthTextureModes() & (fl::Camera::kDepth | fl::Camera::kDepthNormals),
            fl::Camera::kDepth | fl::Camera::kDepthNormals);

  // Every panel's elements lie inside the safe area: each panel is below or above one.
  for (auto* holder : canvas->GetComponentsInChildren<StandardAssets::PanelTypeHolder>(true)) {
    fl::SceneObject& panel = holder->Owner();
    bool fitted = false;
    // Looks at every ancestor, but further down only at the panel's direct children. A safe area
    // nested deeper would not count.
    for (const fl::Transform* t = panel.GetTransform().Parent(); t; t = t->Parent())
      fitted = fitted || t->Owner().GetComponent<PanelSafeArea>();
    for (const fl::Transform* child : panel.GetTransform().Children())
      fitted = fitted || child->Owner().GetComponent<PanelSafeArea>();
    EXPECT_TRUE(fitted) << panel.Name();
  }
  for (fl::SceneObject* name : {scene.Find("Start Button"), scene.Find("Settings Button")}) {
    ASSERT_NE(name, nullptr);
    const fl::Rect r = name->GetComponent<fl::UiRect>()->ScreenRect();
    // The safe area runs from x = 80 to 80 + 1440 = 1520; half a pixel is allowed for rounding.
    EXPECT_GE(r.x, 80.0f - 0.5f) << name->Name();
    EXPECT_LE(r.x + r.width, 1520.0f + 0.5f) << name->Name();
  }
}

}  // namespace
