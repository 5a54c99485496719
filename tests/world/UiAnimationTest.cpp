/*
 * Drives UI animation components through a headless engine, a fixed number of frames at a time,
 * and checks the scale, colour and flags they leave behind. A test builds an object, adds the
 * component, starts it by a call, a trigger flag or by switching the object on, then runs frames
 * and compares with values worked out by hand from the curve or fade time. The fixture's engine
 * steps 1/8 s; tests that need another step build a local backend and engine. The expected numbers
 * therefore depend on both the frame time and the component's speed factor.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/SA.h"
#include "framework/SettingsData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Image.h"
#include "tests/support/GameHarness.h"
#include "world/AnimationPopup.h"
#include "world/CustomPopUp.h"
#include "world/ImageFadeIn.h"

namespace {

// Frames of 1/8 s keep every sum of frame times exact.
class UiAnimationTest : public ::testing::Test {
 protected:
  // Statics are reset on both sides of a test because the tests write program-wide state such as
  // SA::Settings, which would otherwise reach the next one.
  void SetUp() override { fl::test::GameHarness::ResetStatics(); }
  void TearDown() override { fl::test::GameHarness::ResetStatics(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame();
  }
  fl::SceneObject& Object(const char* name) { return engine.CurrentScene().CreateObject(name); }

  // Must stay declared before engine, which is built from it: members are constructed in this
  // order and destroyed in reverse.
  fl::HeadlessBackend backend{0.125};
  fl::Engine engine{backend};
  fl::LogCapture log;
};

TEST_F(UiAnimationTest, PopDownReachesTheLastKeyHoldsItThenHidesAndResetsTheScale) {
  fl::SceneObject& o = Object("timer");
  auto& pop = o.AddComponent<CustomPopUp>();
  // Linear gives two keys, so hiding lasts 2 s although the curve itself ends at 1 s; the second
  // half holds 0.25.
  pop.popDownCurve = fl::Curve::Linear(0.0f, 1.0f, 1.0f, 0.25f);
  pop.StartPopDOWN();
  Frames(8);  // 1 s
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().x, 0.25f);
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().y, 0.25f);
  Frames(7);  // 1.875 s: held
  EXPECT_TRUE(o.ActiveSelf());
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().z, 0.25f);
  Frames(1);  // 2 s = the curve's key count
  EXPECT_FALSE(o.ActiveSelf());
  // The scale is back at 1 although the last curve value was 0.25, so the object has full size
  // when it is switched on again.
  EXPECT_EQ(o.GetTransform().LocalScale(), fl::Vec3(1.0f));
  EXPECT_FALSE(pop.IsHiding());
  EXPECT_EQ(pop.Timer(), 0.0f);
}

TEST_F(UiAnimationTest, PopUpRunsFourTimesFasterUntilTheKeyCountAndOnlyYKeepsXAndZ) {
  fl::SceneObject& o = Object("icon");
  o.GetTransform().SetLocalScale(fl::Vec3(2.0f, 2.0f, 3.0f));
  auto& pop = o.AddComponent<CustomPopUp>();
  // Three keys make the run last 3 units of curve time. At 4 x 0.125 = 0.5 units a frame that is
  // six frames, and the frames after the second evaluate past the last key.
  pop.popUpCurve = fl::Curve::FromPoints({{0.0f, 0.0f}, {0.5f, 1.5f}, {1.0f, 1.25f}});
  pop.onlyY = true;
  pop.StartPopUP();
  Frames(1);  // curve time 0.5
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().y, 1.5f);
  // Exact comparison is right here, since onlyY writes x and z back unchanged.
  EXPECT_EQ(o.GetTransform().LocalScale().x, 2.0f);
  EXPECT_EQ(o.GetTransform().LocalScale().z, 3.0f);
  Frames(4);  // curve time 2.5: past the last key, still running
  EXPECT_TRUE(pop.IsShowing());
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().y, 1.25f);
  Frames(1);  // curve time 3 = three keys: 0.75 s
  EXPECT_FALSE(pop.IsShowing());
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().y, 1.25f);
  EXPECT_TRUE(o.ActiveSelf());
}

TEST_F(UiAnimationTest, PopUpDuringHidingCancelsItAndTheObjectStaysActive) {
  fl::SceneObject& o = Object("timer");
  auto& pop = o.AddComponent<CustomPopUp>();
  pop.popUpCurve = fl::Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  pop.popDownCurve = fl::Curve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
  pop.StartPopDOWN();
  // Stops hiding halfway, at 1 s of its 2 s, where the scale has already reached 0.
  Frames(8);
  pop.StartPopUP();
  // Showing ends after four of these frames. The other sixteen carry the test past the moment when
  // hiding, had it gone on, would have switched the object off.
  Frames(20);
  EXPECT_TRUE(o.ActiveSelf());
  EXPECT_FALSE(pop.IsHiding());
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().x, 1.0f);
}

TEST_F(UiAnimationTest, TestTriggersStartTheirAnimationOnTheNextFrameAndClear) {
  fl::SceneObject& o = Object("icon");
  auto& pop = o.AddComponent<CustomPopUp>();
  pop.popUpCurve = fl::Curve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
  pop.testPopUp = true;
  Frames(1);
  EXPECT_FALSE(pop.testPopUp);
  EXPECT_TRUE(pop.IsShowing());
  // The trigger is read before the animation step of the same update, so one frame already gives 4
  // x 0.125 = 0.5 instead of 0.
  EXPECT_FLOAT_EQ(pop.Timer(), 0.5f);
}

TEST_F(UiAnimationTest, PopUpCurvesLoadFromContentAndAnUnknownPresetKeepsTheCurves) {
  fl::SceneObject& o = Object("icon");
  auto& pop = o.AddComponent<CustomPopUp>();
  for (const char* preset : {"moneyIcon", "boostTimer"}) {
    ASSERT_TRUE(pop.LoadCurves(preset)) << preset;
    EXPECT_GE(pop.popUpCurve.KeyCount(), 2) << preset;
    EXPECT_GE(pop.popDownCurve.KeyCount(), 2) << preset;
  }
  // Taken after the loop, so the failed load is compared with the boostTimer curves, the last ones
  // loaded.
  const int keys = pop.popUpCurve.KeyCount();
  EXPECT_FALSE(pop.LoadCurves("noSuchPreset"));
  EXPECT_EQ(pop.popUpCurve.KeyCount(), keys);
  EXPECT_TRUE(log.Contains("noSuchPreset"));
}

TEST_F(UiAnimationTest, PopupGrowsThroughTheOvershootInAQuarterSecondAndRestartsOnEachEnable) {
  // Each frame moves t by 4 x 1/16 = 0.25, so two frames land exactly on the middle key and four
  // on the last.
  fl::HeadlessBackend fine{1.0 / 16.0};
  fl::Engine e{fine};
  fl::SceneObject& o = e.CurrentScene().CreateObject("badge");
  o.GetTransform().SetLocalScale(fl::Vec3(2.0f));
  auto& pop = o.AddComponent<AnimationPopup>();
  // Adding the component to an active object has already run OnCreate and OnEnable: the own scale
  // is stored and the transform then set to 0.
  EXPECT_EQ(pop.currentScale, fl::Vec3(2.0f));
  EXPECT_EQ(o.GetTransform().LocalScale(), fl::Vec3(0.0f)) << "starts from nothing";
  e.RunFrame();
  e.RunFrame();  // t = 0.5: the overshoot
  // The middle key is 1.1 and the own scale 2, hence 2.2.
  EXPECT_NEAR(o.GetTransform().LocalScale().x, 2.2f, 1e-5f);
  e.RunFrame();
  e.RunFrame();  // t = 1 after 0.25 s
  EXPECT_NEAR(o.GetTransform().LocalScale().x, 2.0f, 1e-5f);
  EXPECT_FALSE(pop.startAnimation);
  for (int i = 0; i < 2; ++i) {
    o.SetActive(false);
    o.SetActive(true);
    // No frame runs between switching on and these checks, so enabling itself has to set the scale
    // and t to 0.
    EXPECT_EQ(o.GetTransform().LocalScale(), fl::Vec3(0.0f));
    EXPECT_TRUE(pop.startAnimation);
    EXPECT_EQ(pop.t, 0.0f);
  }
}

TEST_F(UiAnimationTest, BackwardPopEndsAtNothingWithTheObjectActive) {
  fl::HeadlessBackend fine{1.0 / 16.0};
  fl::Engine e{fine};
  fl::SceneObject& o = e.CurrentScene().CreateObject("badge");
  auto& pop = o.AddComponent<AnimationPopup>();
  // Lets the forward pop that started on enabling finish before the backward one begins.
  for (int i = 0; i < 4; ++i) e.RunFrame();
  pop.StartPopup(true);
  // StartPopup applies the scale at once: t starts at the curve's last time, where the value is 1.
  EXPECT_NEAR(o.GetTransform().LocalScale().x, 1.0f, 1e-5f);
  for (int i = 0; i < 4; ++i) e.RunFrame();
  EXPECT_FALSE(pop.startAnimation);
  EXPECT_LE(pop.t, 0.0f);
  EXPECT_NEAR(o.GetTransform().LocalScale().x, 0.0f, 1e-5f);
  EXPECT_TRUE(o.ActiveSelf());
}

TEST_F(UiAnimationTest, OwnCurveIsKept) {
  fl::SceneObject& o = Object("badge");
  // The object is off while ownCurve and the curve are set; on an active object enabling would
  // come first and put in the built-in curve.
  o.SetActive(false);
  auto& pop = o.AddComponent<AnimationPopup>();
  pop.ownCurve = true;
  pop.scaleCurve = fl::Curve::Linear(0.0f, 0.5f, 1.0f, 1.0f);
  o.SetActive(true);
  EXPECT_FLOAT_EQ(o.GetTransform().LocalScale().x, 0.5f);
  // The built-in curve has three keys, so two show that it did not replace this one.
  EXPECT_EQ(pop.scaleCurve.KeyCount(), 2);
}

TEST_F(UiAnimationTest, ImageFadesInOnRealTimeWhileTheGameClockIsStopped) {
  fl::HeadlessBackend tenth{0.1};
  fl::Engine e{tenth};
  // With the game clock at scale 0 the fade can advance on real time only.
  e.GetClock().SetTimeScale(0.0f);
  StandardAssets::SA::Settings = std::make_shared<StandardAssets::SettingsData>();
  StandardAssets::SA::Settings->otherSettings.imageFadeInTime = 0.25f;
  fl::SceneObject& o = e.CurrentScene().CreateObject("glow");
  o.SetActive(false);
  auto& image = o.AddComponent<fl::Image>();
  const fl::Color own(0.5f, 1.0f, 0.25f, 0.8f);
  image.SetColor(own);
  auto& fade = o.AddComponent<ImageFadeIn>();
  o.SetActive(true);
  EXPECT_EQ(image.Color(), fl::Color(0.0f));
  // Elapsed time over fade time: 0.1 / 0.25 = 0.4, 0.2 / 0.25 = 0.8, and 0.3 / 0.25 = 1.2, which
  // is held at 1.
  const float factors[] = {0.4f, 0.8f, 1.0f};
  for (int frame = 0; frame < 3; ++frame) {
    e.RunFrame();
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(image.Color()[c], own[c] * factors[frame], 1e-5f) << "frame " << frame;
    EXPECT_EQ(fade.Animating(), frame < 2) << "the fade ends in the frame where 0.3 s have passed";
  }
  o.SetActive(false);
  EXPECT_EQ(image.Color(), fl::Color(0.0f));
  EXPECT_EQ(fade.Elapsed(), 0.0f);
  o.SetActive(true);
  e.RunFrame();
  // The own colour must survive the hiding, which zeroes the image; reading it again from the
  // image here would give black.
  EXPECT_NEAR(image.Color().a, own.a * 0.4f, 1e-5f) << "each showing fades in again";
}

TEST_F(UiAnimationTest, ImageFadeWithoutAFadeTimeShowsTheColourAtOnce) {
  StandardAssets::SA::Settings = std::make_shared<StandardAssets::SettingsData>();
  // With no duration there is no fraction to scale by, so a single frame has to end the fade at
  // the full colour.
  StandardAssets::SA::Settings->otherSettings.imageFadeInTime = 0.0f;
  fl::SceneObject& o = Object("glow");
  auto& image = o.AddComponent<fl::Image>();
  image.SetColor(fl::Color(1.0f, 0.5f, 0.5f, 1.0f));
  o.SetActive(false);
  auto& fade = o.AddComponent<ImageFadeIn>();
  o.SetActive(true);
  Frames(1);
  EXPECT_EQ(image.Color(), fl::Color(1.0f, 0.5f, 0.5f, 1.0f));
  EXPECT_FALSE(fade.Animating());
}

}  // namespace
