#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

using namespace fl;

namespace {

// Counts the pointer callbacks it receives.
class Clicks : public Component, public PointerHandler {
 public:
  void OnPointerDown(const PointerEvent&) override { ++downs; }
  void OnPointerUp(const PointerEvent&) override { ++ups; }
  void OnPointerClick(const PointerEvent& e) override {
    ++clicks;
    lastClick = e.position;
  }
  int downs = 0, ups = 0, clicks = 0;
  Vec2 lastClick{0.0f};
};

// A 1080 x 1920 screen with an overlay canvas scaled 1.5 from the 720 x 1280 reference, so
// screen pixels are canvas units x 1.5.
class UiPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.SetScreenSize(1080, 1920);
    canvas = &MakeCanvas("canvas");
    engine.RunFrame();
  }
  SceneObject& MakeCanvas(std::string name) {
    SceneObject& o = scene().CreateObject(std::move(name));
    o.AddComponent<Canvas>();
    o.AddComponent<UiRect>();
    auto& scaler = o.AddComponent<CanvasScaler>();
    scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    return o;
  }
  // An image at `r` in canvas units (lower-left origin).
  SceneObject& Box(SceneObject& parent, std::string name, Rect r) {
    SceneObject& o = scene().CreateObject(std::move(name), &parent.GetTransform());
    auto& rect = o.AddComponent<UiRect>();
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetOffsets({r.x, r.y}, {r.x + r.width, r.y + r.height});
    o.AddComponent<Image>();
    return o;
  }
  // Screen position of a canvas point.
  static Vec2 At(float x, float y) { return Vec2{x, y} * 1.5f; }
  void Tap(Vec2 p) {
    backend.Tap(p);
    engine.RunFrame();
    engine.RunFrame();
  }
  Scene& scene() { return engine.CurrentScene(); }

  HeadlessBackend backend;
  Engine engine{backend};
  SceneObject* canvas = nullptr;
};

TEST_F(UiPointerTest, TheTopmostCatchingElementGetsDownUpAndClick) {
  SceneObject& a = Box(*canvas, "a", {100, 100, 200, 200});
  SceneObject& b = Box(*canvas, "b", {200, 200, 200, 200});  // later sibling: on top
  auto& ca = a.AddComponent<Clicks>();
  auto& cb = b.AddComponent<Clicks>();

  Tap(At(250, 250));  // inside both
  EXPECT_EQ(cb.downs, 1);
  EXPECT_EQ(cb.ups, 1);
  EXPECT_EQ(cb.clicks, 1);
  EXPECT_EQ(cb.lastClick, At(250, 250));
  EXPECT_EQ(ca.downs + ca.ups + ca.clicks, 0);

  Tap(At(150, 150));  // only a
  EXPECT_EQ(ca.clicks, 1);
  EXPECT_EQ(cb.clicks, 1);

  Tap(At(600, 900));                  // nothing
  EXPECT_EQ(ca.downs + cb.downs, 2);  // one each; the miss reached no one
  EXPECT_EQ(UiSystem::Raycast(At(600, 900)), nullptr);
  EXPECT_EQ(UiSystem::Raycast(At(250, 250)), &b);
}

TEST_F(UiPointerTest, ClickOnlyWhenReleasedOverThePressedControl) {
  SceneObject& a = Box(*canvas, "a", {100, 100, 200, 200});
  SceneObject& b = Box(*canvas, "b", {400, 100, 200, 200});
  auto& ca = a.AddComponent<Clicks>();
  auto& cb = b.AddComponent<Clicks>();

  backend.PressPointer(At(150, 150));
  engine.RunFrame();
  EXPECT_EQ(ca.downs, 1);
  backend.ReleasePointer(At(450, 150));  // over another control
  engine.RunFrame();
  EXPECT_EQ(ca.ups, 1);
  EXPECT_EQ(ca.clicks, 0);
  EXPECT_EQ(cb.downs + cb.ups + cb.clicks, 0);

  backend.PressPointer(At(150, 150));
  engine.RunFrame();
  backend.ReleasePointer(At(700, 1200));  // over nothing
  engine.RunFrame();
  EXPECT_EQ(ca.ups, 2);
  EXPECT_EQ(ca.clicks, 0);

  // Moving within the control before the release still clicks.
  backend.PressPointer(At(110, 110));
  engine.RunFrame();
  backend.ReleasePointer(At(290, 290));
  engine.RunFrame();
  EXPECT_EQ(ca.clicks, 1);
}

TEST_F(UiPointerTest, AFullScreenCatchingImageBlocksWhatLiesBehindIt) {
  SceneObject& button = Box(*canvas, "button", {100, 100, 200, 200});
  auto& clicks = button.AddComponent<Clicks>();
  SceneObject& cover = scene().CreateObject("cover", &canvas->GetTransform());
  cover.AddComponent<UiRect>().SetAnchors({0, 0}, {1, 1});
  cover.GetComponent<UiRect>()->SetOffsets({0, 0}, {0, 0});
  auto& image = cover.AddComponent<Image>();
  image.SetColor({0, 0, 0, 0});  // invisible still catches

  Tap(At(150, 150));
  EXPECT_EQ(clicks.downs, 0);
  EXPECT_EQ(UiSystem::Raycast(At(150, 150)), &cover);
  backend.MovePointer(At(700, 1200));
  engine.RunFrame();
  EXPECT_TRUE(UiSystem::IsPointerOverUi());

  image.SetCatchesPointer(false);
  Tap(At(150, 150));
  EXPECT_EQ(clicks.clicks, 1);
  EXPECT_TRUE(UiSystem::IsPointerOverUi());  // still resting on the button
  backend.MovePointer(At(700, 1200));
  engine.RunFrame();
  EXPECT_FALSE(UiSystem::IsPointerOverUi());
}

TEST_F(UiPointerTest, InactiveDisabledRemovedAndNonCatchingElementsAreIgnored) {
  SceneObject& back = Box(*canvas, "back", {100, 100, 300, 300});
  SceneObject& front = Box(*canvas, "front", {100, 100, 300, 300});
  auto& clicks = back.AddComponent<Clicks>();
  const Vec2 p = At(200, 200);
  ASSERT_EQ(UiSystem::Raycast(p), &front);

  front.SetActive(false);
  EXPECT_EQ(UiSystem::Raycast(p), &back);
  front.SetActive(true);
  front.GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(UiSystem::Raycast(p), &back);
  front.GetComponent<Image>()->SetEnabled(true);
  front.GetComponent<Image>()->SetCatchesPointer(false);
  EXPECT_EQ(UiSystem::Raycast(p), &back);
  front.GetComponent<Image>()->SetCatchesPointer(true);

  // A text on top does not catch by default.
  SceneObject& label = scene().CreateObject("label", &canvas->GetTransform());
  label.AddComponent<UiRect>().SetSizeDelta({2000, 2000});
  label.AddComponent<Text>().SetString("over everything");
  EXPECT_EQ(UiSystem::Raycast(p), &front);

  // An object being removed catches nothing, even before the removal step.
  scene().Destroy(front);
  EXPECT_EQ(UiSystem::Raycast(p), &back);
  Tap(p);
  EXPECT_EQ(clicks.clicks, 1);

  // A disabled canvas takes its elements out.
  canvas->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(UiSystem::Raycast(p), nullptr);
}

TEST_F(UiPointerTest, TheHandlerIsFoundOnAnAncestorOfThePressedElement) {
  SceneObject& button = Box(*canvas, "button", {100, 100, 300, 300});
  auto& clicks = button.AddComponent<Clicks>();
  SceneObject& icon = Box(button, "icon", {50, 50, 50, 50});  // relative to the button
  ASSERT_EQ(UiSystem::Raycast(At(160, 160)), &icon);

  // Pressed on the icon, released on the button's own image: the same control, so a click.
  backend.PressPointer(At(160, 160));
  engine.RunFrame();
  backend.ReleasePointer(At(350, 350));
  engine.RunFrame();
  EXPECT_EQ(clicks.downs, 1);
  EXPECT_EQ(clicks.clicks, 1);

  // A disabled handler is skipped: the press finds none.
  clicks.SetEnabled(false);
  Tap(At(160, 160));
  EXPECT_EQ(clicks.downs, 1);
}

TEST_F(UiPointerTest, AHandlerRemovedWhilePressedGetsNothingLater) {
  SceneObject& button = Box(*canvas, "button", {100, 100, 300, 300});
  button.AddComponent<Clicks>();
  SceneObject& under = Box(*canvas, "under", {100, 100, 300, 300});
  under.SetActive(false);
  backend.PressPointer(At(200, 200));
  engine.RunFrame();
  scene().Destroy(button);
  engine.RunFrame();  // removed at the end of this frame
  backend.ReleasePointer(At(200, 200));
  engine.RunFrame();  // must not reach the freed handler
  under.SetActive(true);
  EXPECT_EQ(UiSystem::Raycast(At(200, 200)), &under);
}

TEST_F(UiPointerTest, AnElementScaledToNothingCatchesNothing) {
  SceneObject& b = Box(*canvas, "b", {100, 100, 200, 200});
  b.GetTransform().SetLocalScale({0, 0, 1});
  EXPECT_EQ(UiSystem::Raycast(At(200, 200)), nullptr);
  b.GetTransform().SetLocalScale({0.5f, 0.5f, 1});  // 150..250 about the centre
  EXPECT_EQ(UiSystem::Raycast(At(110, 110)), nullptr);
  EXPECT_EQ(UiSystem::Raycast(At(160, 160)), &b);
}

TEST_F(UiPointerTest, CanvasSortOrderDecidesWhichCanvasIsOnTop) {
  SceneObject& first = *canvas;
  SceneObject& second = MakeCanvas("second");
  SceneObject& low = Box(first, "low", {0, 0, 720, 1280});
  SceneObject& high = Box(second, "high", {0, 0, 720, 1280});
  EXPECT_EQ(UiSystem::Raycast(At(300, 300)), &high);  // tie: hierarchy order
  first.GetComponent<Canvas>()->SetSortOrder(5);
  EXPECT_EQ(UiSystem::Raycast(At(300, 300)), &low);

  std::vector<UiSystem::DrawItem> items;
  UiSystem::CollectDrawOrder(engine, items);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(&items[0].element->Owner(), &high);
  EXPECT_EQ(&items[1].element->Owner(), &low);
}

TEST_F(UiPointerTest, WorldSpaceElementsAreHitThroughTheMainCameraAndUnderOverlays) {
  SceneObject& cam = scene().CreateObject("camera");
  cam.AddComponent<Camera>();  // at the origin, looking along +z
  SceneObject& world = scene().CreateObject("label");
  world.GetTransform().SetLocalPosition({0, 0, 10});
  world.AddComponent<Canvas>().SetMode(Canvas::RenderMode::WorldSpace);
  world.AddComponent<UiRect>().SetSizeDelta({2, 2});
  SceneObject& plate = scene().CreateObject("plate", &world.GetTransform());
  auto& pr = plate.AddComponent<UiRect>();
  pr.SetAnchors({0, 0}, {1, 1});
  pr.SetOffsets({0, 0}, {0, 0});
  plate.AddComponent<Image>();

  const Vec2 centre{540, 960};
  EXPECT_EQ(UiSystem::Raycast(centre), &plate);
  EXPECT_EQ(UiSystem::Raycast(Vec2{20, 20}), nullptr);

  // An overlay element over the same spot wins, whatever the sort orders.
  world.GetComponent<Canvas>()->SetSortOrder(100);
  SceneObject& over = Box(*canvas, "over", {300, 560, 120, 160});
  EXPECT_EQ(UiSystem::Raycast(centre), &over);

  // Behind the camera: no hit.
  over.SetActive(false);
  world.GetTransform().SetLocalPosition({0, 0, -10});
  EXPECT_EQ(UiSystem::Raycast(centre), nullptr);
}

}  // namespace

namespace {

// A world-space label far from the world's zero is hit where it is drawn: its screen rectangle
// is the one it has near zero, to a hundredth of a pixel.
TEST_F(UiPointerTest, AWorldSpaceLabelFarOutCoversTheSamePixelsAsNearZero) {
  SceneObject& cam = scene().CreateObject("camera");
  cam.AddComponent<Camera>();
  SceneObject& label = scene().CreateObject("label");
  label.AddComponent<Canvas>().SetMode(Canvas::RenderMode::WorldSpace);
  auto& rect = label.AddComponent<UiRect>();
  rect.SetSizeDelta({1.2f, 0.4f});
  label.AddComponent<Image>();
  auto place = [&](double far) {
    cam.GetTransform().SetPrecisePosition({0.0, 0.0, far});
    // Half a unit and a bit ahead: a float 6 million units out holds no finer place.
    label.GetTransform().SetPrecisePosition({0.35, 0.8, far + 6.3});
    return rect.ScreenRect();
  };
  const Rect near = place(0.0);
  ASSERT_GT(near.width, 10.0f);
  for (const double far : {6.0e6 + 6.0, 6.0e7 + 6.0}) {
    SCOPED_TRACE(far);
    const Rect out = place(far);
    EXPECT_NEAR(out.x, near.x, 0.01f);
    EXPECT_NEAR(out.y, near.y, 0.01f);
    EXPECT_NEAR(out.width, near.width, 0.01f);
    EXPECT_NEAR(out.height, near.height, 0.01f);
    const Vec2 centre{out.x + 0.5f * out.width, out.y + 0.5f * out.height};
    EXPECT_EQ(UiSystem::Raycast(centre), &label);
    EXPECT_EQ(UiSystem::Raycast(centre + Vec2(0.0f, 0.6f * out.height)), nullptr);
  }
}

}  // namespace
