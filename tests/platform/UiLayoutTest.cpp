/*
 * Checks how canvases and rectangles turn anchors, offsets, pivots and scale into positions, on a
 * headless backend. The tests build objects under a canvas, set a screen size and run a frame so
 * that the canvas takes it up, then compare the rectangles read back. Results are in canvas units
 * from the lower left, or in screen pixels where the canvas scale is applied. The scaled cases
 * rely on the scaler's default reference of 720 x 1280, which no test here sets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/UiRect.h"

using namespace fl;

namespace {

void ExpectRect(const Rect& r, const Rect& expected) {
  EXPECT_NEAR(r.x, expected.x, 1e-3f);
  EXPECT_NEAR(r.y, expected.y, 1e-3f);
  EXPECT_NEAR(r.width, expected.width, 1e-3f);
  EXPECT_NEAR(r.height, expected.height, 1e-3f);
}

class UiLayoutTest : public ::testing::Test {
 protected:
  // The frame is part of the resize: rectangles already cached take up the new screen size when a
  // frame runs, not when the backend is told.
  void SetScreen(int w, int h) {
    backend.SetScreenSize(w, h);
    engine.RunFrame();
  }
  // Leaves out the scaler, so one canvas unit is one pixel until a test adds one. The scene owns
  // the object; the reference is borrowed.
  SceneObject& MakeCanvas() {
    SceneObject& o = engine.CurrentScene().CreateObject("canvas");
    o.AddComponent<Canvas>();
    o.AddComponent<UiRect>();
    return o;
  }
  // Must stay above the engine, which holds on to it: members are built in this order and
  // destroyed in reverse.
  HeadlessBackend backend;
  Engine engine{backend};
};

// A match of 0 scales by width / 720 and a match of 1 by height / 1280; values between blend the
// two.
struct ScaleCase {
  int width, height;
  float match;
  float scale;
};

class UiCanvasScaleTest : public UiLayoutTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(UiCanvasScaleTest, ScalesFromTheReferenceByWidthHeightOrBlend) {
  const ScaleCase c = GetParam();
  SceneObject& o = MakeCanvas();
  auto& scaler = o.AddComponent<CanvasScaler>();
  scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetMatchFactor(c.match);
  SetScreen(c.width, c.height);
  const Canvas& canvas = *o.GetComponent<Canvas>();
  EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4f);
  // The canvas covers the screen in canvas units.
  ExpectRect(canvas.CanvasRect(), Rect{0.0f, 0.0f, c.width / c.scale, c.height / c.scale});
  // The screen rectangle multiplies the scale back in, so it comes out as the full screen in
  // pixels whatever the match factor.
  ExpectRect(o.GetComponent<UiRect>()->ScreenRect(),
             Rect{0.0f, 0.0f, static_cast<float>(c.width), static_cast<float>(c.height)});
}

INSTANTIATE_TEST_SUITE_P(
    UiScreens, UiCanvasScaleTest,
    ::testing::Values(ScaleCase{720, 1280, 0.0f, 1.0f}, ScaleCase{720, 1280, 1.0f, 1.0f},
                      ScaleCase{1080, 1920, 0.0f, 1.5f}, ScaleCase{1080, 1920, 1.0f, 1.5f},
                      ScaleCase{1080, 2340, 0.0f, 1.5f}, ScaleCase{1080, 2340, 1.0f, 1.828125f},
                      ScaleCase{1080, 2340, 0.5f, 1.655955f}, ScaleCase{1536, 2048, 0.0f, 2.133333f},
                      ScaleCase{1536, 2048, 1.0f, 1.6f}, ScaleCase{1536, 2048, 0.5f, 1.847521f},
                      ScaleCase{1280, 720, 0.0f, 1.777778f}, ScaleCase{1280, 720, 1.0f, 0.5625f},
                      ScaleCase{1280, 720, 0.5f, 1.0f}));

// No frame runs between the changes below, so each setter has to show in the very next read of the
// scale.
TEST_F(UiLayoutTest, WithoutAScalerOrAtConstantPixelSizeTheScaleIsFixed) {
  SceneObject& o = MakeCanvas();
  SetScreen(1080, 1920);
  EXPECT_FLOAT_EQ(o.GetComponent<Canvas>()->ScaleFactor(), 1.0f);
  auto& scaler = o.AddComponent<CanvasScaler>();
  EXPECT_FLOAT_EQ(o.GetComponent<Canvas>()->ScaleFactor(), 1.0f);  // constant pixel size, factor 1
  scaler.SetConstantScale(2.0f);
  EXPECT_FLOAT_EQ(o.GetComponent<Canvas>()->ScaleFactor(), 2.0f);
  // The constant 2 no longer counts in this mode. Both ratios, 1080 / 720 and 1920 / 1280, are
  // 1.5, so the result does not depend on the match factor.
  scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  EXPECT_FLOAT_EQ(o.GetComponent<Canvas>()->ScaleFactor(), 1.5f);
  // A disabled scaler counts as none: the scale returns to 1, not to the constant 2 or the last
  // 1.5.
  scaler.SetEnabled(false);
  EXPECT_FLOAT_EQ(o.GetComponent<Canvas>()->ScaleFactor(), 1.0f);
}

// The name becomes part of the generated test's name, so it must be unique within the suite and
// hold no spaces or punctuation.
struct PlacementCase {
  std::string name;
  Vec2 anchorMin, anchorMax, pivot;
  bool useOffsets;  // offsets below; otherwise size delta and anchored position
  Vec2 a, b;        // offsetMin/offsetMax, or sizeDelta/anchoredPosition
  Rect expected;
};

class UiPlacementTest : public UiLayoutTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(UiPlacementTest, PlacesTheRectangleInAScreenSizedCanvas) {
  const PlacementCase& c = GetParam();
  SceneObject& canvas = MakeCanvas();
  SetScreen(720, 1280);
  SceneObject& o = engine.CurrentScene().CreateObject("e", &canvas.GetTransform());
  auto& r = o.AddComponent<UiRect>();
  // Size, position and offsets are all measured from the anchors and the pivot, so these are
  // settled first.
  r.SetAnchors(c.anchorMin, c.anchorMax);
  r.SetPivot(c.pivot);
  if (c.useOffsets) {
    // Offsets run from the lower anchor point to the lower-left corner and from the upper anchor
    // point to the upper-right one, so a negative second offset insets the rectangle.
    r.SetOffsets(c.a, c.b);
  } else {
    r.SetSizeDelta(c.a);
    r.SetAnchoredPosition(c.b);
  }
  ExpectRect(r.CanvasRect(), c.expected);
  // Size delta and anchored position must read back as they were set, not as the resolved size and
  // place.
  if (!c.useOffsets) {
    EXPECT_NEAR(r.SizeDelta().x, c.a.x, 1e-4f);
    EXPECT_NEAR(r.AnchoredPosition().y, c.b.y, 1e-4f);
  }
}

// Size is the anchor span plus the size delta; the anchored position then moves the pivot from its
// anchor point. RightColumnNarrowed spans 540..720, so its width is 180 - 20 = 160, centred on 630
// and starting at 550. TopLeftCorner puts its top-left pivot at (20, 1280 - 30), so its lower edge
// is 1250 - 50 = 1200.
INSTANTIATE_TEST_SUITE_P(
    UiAnchors, UiPlacementTest,
    ::testing::Values(
        PlacementCase{"StretchFull", {0, 0}, {1, 1}, {0.5f, 0.5f}, true, {0, 0}, {0, 0}, {0, 0, 720, 1280}},
        PlacementCase{
            "StretchInset", {0, 0}, {1, 1}, {0.5f, 0.5f}, true, {10, 20}, {-30, -40}, {10, 20, 680, 1220}},
        PlacementCase{"CentreBox",
                      {0.5f, 0.5f},
                      {0.5f, 0.5f},
                      {0.5f, 0.5f},
                      false,
                      {200, 100},
                      {0, 0},
                      {260, 590, 200, 100}},
        PlacementCase{"CentreBoxMoved",
                      {0.5f, 0.5f},
                      {0.5f, 0.5f},
                      {0.5f, 0.5f},
                      false,
                      {200, 100},
                      {50, -40},
                      {310, 550, 200, 100}},
        PlacementCase{
            "TopLeftCorner", {0, 1}, {0, 1}, {0, 1}, false, {100, 50}, {20, -30}, {20, 1200, 100, 50}},
        PlacementCase{
            "BottomRightCorner", {1, 0}, {1, 0}, {1, 0}, false, {100, 50}, {-10, 10}, {610, 10, 100, 50}},
        PlacementCase{"BottomBar", {0, 0}, {1, 0}, {0.5f, 0}, false, {0, 100}, {0, 0}, {0, 0, 720, 100}},
        PlacementCase{"RightColumnNarrowed",
                      {0.75f, 0},
                      {1, 1},
                      {0.5f, 0.5f},
                      false,
                      {-20, 0},
                      {0, 0},
                      {550, 0, 160, 1280}}),
    [](const auto& info) { return info.param.name; });

TEST_F(UiLayoutTest, NestedRectanglesResolveThroughTheirParents) {
  SceneObject& canvas = MakeCanvas();
  SetScreen(720, 1280);
  Scene& s = engine.CurrentScene();
  SceneObject& panel = s.CreateObject("panel", &canvas.GetTransform());
  auto& pr = panel.AddComponent<UiRect>();
  // Anchors and pivot stay at their centred defaults, which gives x = (720 - 400) / 2 = 160 and y
  // = (1280 - 400) / 2 = 440.
  pr.SetSizeDelta({400, 400});
  SceneObject& inner = s.CreateObject("inner", &panel.GetTransform());
  auto& ir = inner.AddComponent<UiRect>();
  ir.SetAnchors({0, 0}, {1, 1});
  ir.SetOffsets({10, 10}, {-10, -10});
  // An object without a UiRect in between passes its parent's rectangle on.
  SceneObject& group = s.CreateObject("group", &inner.GetTransform());
  SceneObject& leaf = s.CreateObject("leaf", &group.GetTransform());
  auto& lr = leaf.AddComponent<UiRect>();
  // Takes the upper-right quarter of the inner 380 x 380 rectangle: 170 + 190 = 360 and 450 + 190
  // = 640.
  lr.SetAnchors({0.5f, 0.5f}, {1, 1});
  lr.SetOffsets({0, 0}, {0, 0});
  // These reads also fill the caches. Without them the checks after the move would compute fresh
  // values and prove nothing about stale ones.
  ExpectRect(pr.CanvasRect(), {160, 440, 400, 400});
  ExpectRect(ir.CanvasRect(), {170, 450, 380, 380});
  ExpectRect(lr.CanvasRect(), {360, 640, 190, 190});

  // Moving the parent moves the cached child.
  pr.SetAnchoredPosition({100, 0});
  ExpectRect(lr.CanvasRect(), {460, 640, 190, 190});
  // A new screen size reaches the cached rectangles after the next frame.
  SetScreen(1440, 2560);
  // Without a scaler the panel keeps its 400 units and is centred anew: (1440 - 400) / 2 = 520,
  // plus the earlier shift of 100, gives 620.
  ExpectRect(pr.CanvasRect(), {620, 1080, 400, 400});
  // Re-parenting the leaf straight under the canvas lays it out against the canvas.
  leaf.GetTransform().SetParent(&canvas.GetTransform(), false);
  ExpectRect(lr.CanvasRect(), {720, 1280, 720, 1280});
  EXPECT_EQ(lr.OwningCanvas(), canvas.GetComponent<Canvas>());
}

TEST_F(UiLayoutTest, ScreenRectFollowsTheCanvasScale) {
  SceneObject& canvas = MakeCanvas();
  auto& scaler = canvas.AddComponent<CanvasScaler>();
  scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  SetScreen(1080, 1920);
  SceneObject& o = engine.CurrentScene().CreateObject("e", &canvas.GetTransform());
  auto& r = o.AddComponent<UiRect>();
  r.SetAnchors({0, 0}, {0, 0});
  r.SetPivot({0, 0});
  r.SetOffsets({100, 200}, {300, 250});
  // With both anchors at the lower-left corner the offsets are plain corner positions, 100..300 x
  // 200..250. The 1080-wide screen scales them by 1.5 to 150..450 x 300..375 in pixels.
  ExpectRect(r.CanvasRect(), {100, 200, 200, 50});
  ExpectRect(r.ScreenRect(), {150, 300, 300, 75});
}

TEST_F(UiLayoutTest, TransformScaleShrinksTheDrawnQuadAboutThePivot) {
  SceneObject& canvas = MakeCanvas();
  SetScreen(720, 1280);
  SceneObject& o = engine.CurrentScene().CreateObject("e", &canvas.GetTransform());
  auto& r = o.AddComponent<UiRect>();
  r.SetSizeDelta({200, 100});  // centred: 260..460 x 590..690
  o.GetTransform().SetLocalScale({0.5f, 0.5f, 1.0f});
  const auto c = r.CanvasCorners();
  // Corner 0 is the lower left and corner 2 the upper right. Halving about the centre (360, 640)
  // leaves 100 x 50, so x runs 310..410 and y 615..665.
  EXPECT_NEAR(c[0].x, 310.0f, 1e-3f);
  EXPECT_NEAR(c[0].y, 615.0f, 1e-3f);
  EXPECT_NEAR(c[2].x, 410.0f, 1e-3f);
  EXPECT_NEAR(c[2].y, 665.0f, 1e-3f);
  // The laid-out rectangle itself is unchanged.
  ExpectRect(r.CanvasRect(), {260, 590, 200, 100});
}

TEST_F(UiLayoutTest, OffsetsThatCrossGiveAnEmptyRectangle) {
  SceneObject& canvas = MakeCanvas();
  SetScreen(720, 1280);
  SceneObject& o = engine.CurrentScene().CreateObject("e", &canvas.GetTransform());
  auto& r = o.AddComponent<UiRect>();
  r.SetAnchors({0, 0}, {0, 0});
  // The corners cross, at 100..50 and 100..80, which would make the size -50 x -20. Both sides
  // must stop at zero instead of going negative.
  r.SetOffsets({100, 100}, {50, 80});
  const Rect rect = r.CanvasRect();
  EXPECT_EQ(rect.width, 0.0f);
  EXPECT_EQ(rect.height, 0.0f);
}

}  // namespace
