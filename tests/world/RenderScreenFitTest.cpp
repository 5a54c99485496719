// Styled texts and safe-area panels drawn under SDL's offscreen driver, read back and checked
// at probe points. Set FL_UI_SHOTS to a folder to keep each frame there as a PNG.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/FontSettings.h"
#include "framework/SA.h"
#include "framework/TextSettingsData.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/FrameReadBack.h"
#include "tests/support/GameHarness.h"
#include "world/PanelSafeArea.h"
#include "world/TextScript.h"

namespace {

// Window size in pixels. The probe points and expected edges below are worked out from it, so a
// change here means new numbers there.
constexpr int kW = 240;
constexpr int kH = 320;

// The SDL backend seen through a device with cut-outs: its screen reports this safe area.
class InsetBackend : public fl::Backend {
 public:
  // Keeps only a reference, so the SDL backend has to outlive this object; TearDown() resets them
  // in that order.
  explicit InsetBackend(fl::SdlBackend& inner) : inner_(inner) {}
  // Starts as the whole window, which means no cut-outs until a test sets another area.
  fl::Rect safeArea{0.0f, 0.0f, kW, kH};
  double BeginFrame() override { return inner_.BeginFrame(); }
  void PollInput(fl::InputFrame& frame) override { inner_.PollInput(frame); }
  fl::ScreenInfo Screen() const override {
    // Everything but the safe area comes from the real window, so drawing still uses the true
    // size.
    fl::ScreenInfo s = inner_.Screen();
    s.safeArea = safeArea;
    return s;
  }
  bool QuitRequested() const override { return inner_.QuitRequested(); }
  void Draw(fl::Engine& engine) override { inner_.Draw(engine); }
  void EndFrame(const fl::FramePacing& pacing) override { inner_.EndFrame(pacing); }

 private:
  fl::SdlBackend& inner_;
};

// Bounds of a set of pixels, both ends included. It starts inside out, so the first Add() sets all
// four sides: Add(5, 7) alone gives 5..5 by 7..7.
struct Box {
  int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
  bool Empty() const { return maxX < 0; }
  void Add(int x, int y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

struct Pixel {
  int r = 0, g = 0, b = 0;
};

// Draws one frame through a real GL backend and reads its pixels back. The order is SetUp(), then
// the styles or safe area, then the objects, then Render(), and only then At() and Find(), which
// read the frame that Render() left behind.
class RenderScreenFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    fl::SdlOptions options;
    options.width = kW;
    options.height = kH;
    options.multisample = false;
    std::string error;
    fl::LogCapture quiet;
    sdl_ = fl::SdlBackend::Create(options, &error);
    // A machine without a GL context skips the test. TearDown() still runs after a skip, where
    // resetting the empty pointers does nothing.
    if (!sdl_) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    frame_.AttachTo(*sdl_);
    backend_ = std::make_unique<InsetBackend>(*sdl_);
  }
  void TearDown() override {
    // The engine refers to the backend and the backend to sdl_, so they go in the reverse of the
    // order they were made.
    engine_.reset();
    backend_.reset();
    sdl_.reset();
    fl::test::GameHarness::ResetStatics();
  }
  fl::Engine& Engine() {
    // Made on first use, so a test can change backend_->safeArea before the engine first sees the
    // screen.
    if (!engine_) engine_ = std::make_unique<fl::Engine>(*backend_);
    return *engine_;
  }
  // Each edge lies at its anchor, a fraction of the parent, plus its offset in canvas units.
  // Anchors of 1 with offsets from -30 to 0 give a 30 by 30 box in the upper-right corner. A null
  // parent puts the object at the root of the scene.
  fl::SceneObject& Object(const char* name, fl::SceneObject* parent, fl::Vec2 anchorMin, fl::Vec2 anchorMax,
                          fl::Vec2 offsetMin = fl::Vec2(0.0f), fl::Vec2 offsetMax = fl::Vec2(0.0f)) {
    fl::SceneObject& o =
        Engine().CurrentScene().CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    auto& r = o.AddComponent<fl::UiRect>();
    r.SetAnchors(anchorMin, anchorMax);
    r.SetOffsets(offsetMin, offsetMax);
    return o;
  }
  fl::SceneObject& MakeCanvas(fl::Color backdrop) {
    fl::SceneObject& o = Engine().CurrentScene().CreateObject("Canvas");
    o.AddComponent<fl::Canvas>();
    o.AddComponent<fl::UiRect>();
    // Created as the canvas's first child, so whatever a test adds later is drawn over it.
    Object("Backdrop", &o, fl::Vec2(0.0f), fl::Vec2(1.0f)).AddComponent<fl::Image>().SetColor(backdrop);
    return o;
  }
  void Render(const std::string& shot) {
    // The shot is asked for before the frame runs, hence the frame count plus one.
    if (const char* folder = std::getenv("FL_UI_SHOTS"))
      sdl_->SetScreenshot(std::filesystem::path(folder) / (shot + ".png"),
                          Engine().GetClock().FrameCount() + 1);
    fl::LogCapture quiet;
    Engine().RunFrame();
    // Find() scans kH rows by default, so a frame of another size would make the probes
    // meaningless.
    ASSERT_EQ(frame_.width, kW);
    ASSERT_EQ(frame_.height, kH);
  }
  Pixel At(int x, int y) const {
    // Four bytes per pixel, row after row, with row 0 at the bottom of the screen. In a frame 240
    // wide, (3, 1) starts at (240 + 3) * 4 = 972. The fourth byte is not read.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(frame_.width) + static_cast<size_t>(x)) * 4;
    return {frame_.pixels[i], frame_.pixels[i + 1], frame_.pixels[i + 2]};
  }
  // Bounds of the pixels that satisfy pred, over the full width and the rows from y0 up to but not
  // including y1. The box stays empty when none does.
  template <class Pred>
  Box Find(Pred pred, int y0 = 0, int y1 = kH) const {
    Box box;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < frame_.width; ++x)
        if (pred(At(x, y))) box.Add(x, y);
    return box;
  }

  // Declared first, so the driver is chosen before SetUp() creates the window and put back only
  // after the members below are gone.
  fl::test::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<fl::SdlBackend> sdl_;
  std::unique_ptr<InsetBackend> backend_;
  std::unique_ptr<fl::Engine> engine_;
  fl::test::FrameReadBack frame_;
};

// The three tests exclude one another, and the gaps between their limits leave out the blended
// pixels at glyph edges. The dark backdrop of the text test, about 26 to 31 per channel, matches
// none of them.
bool IsWhite(const Pixel& p) { return p.r > 235 && p.g > 235 && p.b > 235; }
bool IsRed(const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool IsBlue(const Pixel& p) { return p.b > 200 && p.r < 60 && p.g < 60; }

TEST_F(RenderScreenFitTest, AStyledTextHasItsOutlineAndShadowScaledByTheBestFitSize) {
  auto font = std::make_shared<StandardAssets::FontSettings>();
  font->font = "ui.ttf";
  auto styles = std::make_shared<StandardAssets::TextSettingsData>();
  styles->t1.fontSettings = font;
  styles->t1.outline = true;
  styles->t1.outlineEffectDistance = fl::Vec2(4.0f, 4.0f);
  styles->t1.outlineEffectColor = fl::Color(1.0f, 0.0f, 0.0f, 1.0f);
  styles->t1.shadow = true;
  styles->t1.shadowEffectDistance = fl::Vec2(0.0f, -16.0f);
  styles->t1.shadowEffectColor = fl::Color(0.0f, 0.0f, 1.0f, 1.0f);
  // Has to be in place before a TextScript is added, since the script reads the styles as it is
  // created.
  StandardAssets::SA::TextSettingsData = styles;

  fl::SceneObject& canvas = MakeCanvas(fl::Color(0.1f, 0.1f, 0.12f, 1.0f));
  // Upper half: a 36-point text takes the record's distances; lower half: a best-fit text
  // that fits at 18 points gets half of them.
  const auto add = [&](const char* name, float y0, float y1) -> fl::Text& {
    fl::SceneObject& o = Object(name, &canvas, fl::Vec2(0.0f, y0), fl::Vec2(1.0f, y1));
    auto& text = o.AddComponent<fl::Text>();
    text.SetString("HIT");
    // White glyphs, red outline and blue shadow let each layer be measured by its colour alone.
    text.SetColor(fl::Color(1.0f));
    text.SetAlignment(fl::Text::Alignment::MiddleCenter);
    return text;
  };
  fl::Text& big = add("Big", 0.55f, 0.95f);
  // At 36 points the scale is 36 / 36 = 1, so the distances stay 4 and 16.
  big.Owner().AddComponent<TextScript>(36, StandardAssets::TextType::t1);
  fl::Text& fitted = add("Fitted", 0.05f, 0.45f);
  fitted.SetBestFit(true);
  // Equal limits leave the layout no choice but 18, whatever the script's design size of 60. The
  // scale becomes 18 / 36 = 0.5, which turns 4 into 2 and 16 into 8.
  fitted.SetBestFitSizes(18, 18);
  fitted.Owner().AddComponent<TextScript>(60, StandardAssets::TextType::t1);
  Render("styled-texts");
  ASSERT_EQ(fitted.LayoutFontSize(), 18);

  struct Measured {
    Box white, red, blue;
  };
  const auto measure = [&](int y0, int y1) {
    return Measured{Find(IsWhite, y0, y1), Find(IsRed, y0, y1), Find(IsBlue, y0, y1)};
  };
  // Row 160 divides the texts: Big's box covers rows 176 to 304 and Fitted's 16 to 144, so neither
  // measurement picks up pixels of the other.
  const Measured top = measure(kH / 2, kH), bottom = measure(0, kH / 2);
  for (const Measured* m : {&top, &bottom}) {
    ASSERT_FALSE(m->white.Empty());
    ASSERT_FALSE(m->red.Empty()) << "the outline is drawn";
    ASSERT_FALSE(m->blue.Empty()) << "the shadow is drawn";
  }
  // The outline rings the glyphs by its scaled distance.
  EXPECT_NEAR(top.red.maxX - top.white.maxX, 4, 1);
  EXPECT_NEAR(top.white.minX - top.red.minX, 4, 1);
  EXPECT_NEAR(bottom.red.maxX - bottom.white.maxX, 2, 1);
  // The shadow hangs below by its scaled distance.
  EXPECT_NEAR(top.white.minY - top.blue.minY, 16, 2);
  EXPECT_NEAR(bottom.white.minY - bottom.blue.minY, 8, 2);
  // The best-fit text is drawn at its chosen size, half the height of the 36-point one.
  const int topHeight = top.white.maxY - top.white.minY, bottomHeight = bottom.white.maxY - bottom.white.minY;
  EXPECT_NEAR(bottomHeight * 2, topHeight, 3);
}

TEST_F(RenderScreenFitTest, ASafeAreaPanelKeepsItsElementsOutOfTheCutOuts) {
  // In the 240 by 320 window this covers x from 10 to 230 and y from 40 to 280, leaving strips of
  // 10 at each side and 40 above and below.
  backend_->safeArea = fl::Rect{10.0f, 40.0f, 220.0f, 240.0f};  // a notch on top, a bar below
  fl::SceneObject& canvas = MakeCanvas(fl::Color(0.0f, 0.0f, 0.0f, 1.0f));
  fl::SceneObject& panel = Object("Menu Panel", &canvas, fl::Vec2(0.0f), fl::Vec2(1.0f));
  panel.AddComponent<fl::Image>().SetColor(fl::Color(0.0f, 0.0f, 1.0f, 1.0f));
  // The offsets push the edges 5 units past the panel. PanelSafeArea has to clear them, or the
  // fill would miss the exact edges checked below.
  fl::SceneObject& safe =
      Object("Safe Area", &panel, fl::Vec2(0.0f), fl::Vec2(1.0f), fl::Vec2(-5.0f), fl::Vec2(5.0f));
  safe.AddComponent<PanelSafeArea>();
  Object("Fill", &safe, fl::Vec2(0.0f), fl::Vec2(1.0f))
      .AddComponent<fl::Image>()
      .SetColor(fl::Color(1.0f, 0.0f, 0.0f, 1.0f));
  // A button in the upper-right corner of the panel.
  Object("Corner", &safe, fl::Vec2(1.0f), fl::Vec2(1.0f), fl::Vec2(-30.0f), fl::Vec2(0.0f))
      .AddComponent<fl::Image>()
      .SetColor(fl::Color(1.0f, 1.0f, 1.0f, 1.0f));
  Render("safe-area");

  // The white corner covers part of the red fill, so both colours together make up the safe area's
  // extent.
  const Box red = Find([](const Pixel& p) { return IsRed(p) || IsWhite(p); });
  EXPECT_EQ(red.minX, 10);
  // The last pixel inside is one less than the edge: 10 + 220 - 1 = 229, and for the top 40 + 240
  // - 1 = 279.
  EXPECT_EQ(red.maxX, 229);
  EXPECT_EQ(red.minY, 40);
  EXPECT_EQ(red.maxY, 279);
  const Box corner = Find(IsWhite);
  EXPECT_EQ(corner.maxX, 229);
  EXPECT_EQ(corner.maxY, 279);
  // The corner is 30 high and ends at 280, so its lowest row is 250.
  EXPECT_EQ(corner.minY, 250);
  // The panel's own backdrop still covers the cut-outs.
  EXPECT_TRUE(IsBlue(At(120, 300)));
  // One probe in each of three strips: above row 280, below row 40 and left of column 10.
  EXPECT_TRUE(IsBlue(At(120, 10)));
  EXPECT_TRUE(IsBlue(At(3, 160)));
}

}  // namespace
