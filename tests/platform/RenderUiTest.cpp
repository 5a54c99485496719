// Interface drawing under SDL's offscreen driver: canvases are drawn by the backend's own
// interface pass, read back after it and checked at probe points. Set FL_UI_SHOTS to a folder
// to keep each drawn frame there as a PNG.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/gl/UiRenderer.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/FrameReadBack.h"

namespace fl {
namespace {

// Builds small scenes in a fixture, runs a frame and compares the pixels that come back with what
// the layout should give. The fixture owns the backend, the engine and the read-back buffer;
// helpers add canvases, child rectangles and texts, Render fills the buffer, and At, Find and
// Count read it. A test must therefore set up its scene first, call Render, and only then probe
// pixels or ask for results of layout such as lines and screen rectangles. Tests that count draw
// calls add a second UiRenderer as an extra pass, so their statistics come from that renderer and
// not from the backend's own.
constexpr int kW = 240;
// The screen centre is (120, 160). Probe points and the overlay rectangle in the world-space tests
// are written for this size, so changing either constant means working them out again.
constexpr int kH = 320;
constexpr Color kBackdrop{0.10f, 0.10f, 0.12f, 1.0f};

struct Pixel {
  int r = 0, g = 0, b = 0;
  // The float colour is scaled to bytes and rounded before the comparison, each channel on its
  // own. The tolerance allows for rounding in blending: a channel of 0.9 becomes about 230, and
  // 226 to 234 pass by default.
  bool Near(Color c, int tolerance = 4) const {
    return std::abs(r - static_cast<int>(std::lround(c.r * 255.0f))) <= tolerance &&
           std::abs(g - static_cast<int>(std::lround(c.g * 255.0f))) <= tolerance &&
           std::abs(b - static_cast<int>(std::lround(c.b * 255.0f))) <= tolerance;
  }
  // Tighter than the default tolerance, so that faint ink still counts as drawn. The blue channel
  // 0.12 gives 31, which accepts 28 to 34.
  bool IsBackdrop() const { return Near(kBackdrop, 3); }
};

// A box of pixel columns and rows, inclusive; empty when nothing was found.
struct Box {
  // The limits start inside out, so the first Add sets all four of them and no separate "has a
  // value" flag is needed.
  int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
  bool Empty() const { return maxX < 0; }
  void Add(int x, int y) {
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  }
};

class RenderUiTest : public ::testing::Test {
 protected:
  // Order matters here: the backend comes first because the read-back pass and the engine both
  // attach to it.
  void SetUp() override {
    SdlOptions options;
    options.width = kW;
    options.height = kH;
    options.multisample = false;  // probes see the shader's own edges
    std::string error;
    LogCapture quiet;
    backend_ = SdlBackend::Create(options, &error);
    // A skip here leaves engine_ null. GoogleTest then passes over the test body but still calls
    // TearDown, where resetting empty pointers does nothing.
    if (!backend_) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    // Runs after the backend's own passes: reads the composed frame back.
    frame_.AttachTo(*backend_);
    engine_ = std::make_unique<Engine>(*backend_);
  }
  void TearDown() override {
    // The engine was built on a reference to the backend, so it has to go first.
    engine_.reset();
    backend_.reset();
  }

  // An overlay canvas of one pixel per unit, with a backdrop of a known colour over the screen.
  SceneObject& MakeCanvas(bool backdrop = true) {
    SceneObject& o = engine_->CurrentScene().CreateObject("Canvas");
    o.AddComponent<Canvas>();
    o.AddComponent<UiRect>();
    if (backdrop) {
      // Zero offsets combined with anchors at opposite corners of the parent make this child cover
      // the whole canvas. It is added before anything else, so later children are drawn over it.
      SceneObject& b = Child(o, "Backdrop", Rect{0, 0, 0, 0});
      b.GetComponent<UiRect>()->SetAnchors(Vec2(0.0f), Vec2(1.0f));
      b.AddComponent<Image>().SetColor(kBackdrop);
    }
    return o;
  }
  // A child with its rectangle at `r` in its parent (anchored at the parent's lower-left).
  SceneObject& Child(SceneObject& parent, const char* name, Rect r) {
    SceneObject& o = engine_->CurrentScene().CreateObject(name);
    o.GetTransform().SetParent(&parent.GetTransform(), false);
    auto& rect = o.AddComponent<UiRect>();
    rect.SetAnchors(Vec2(0.0f), Vec2(0.0f));
    rect.SetPivot(Vec2(0.0f));
    // Offsets are the lower-left and upper-right corners, not a position and a size. Rect{20, 100,
    // 200, 40} becomes (20, 100) and (220, 140).
    rect.SetOffsets(Vec2(r.x, r.y), Vec2(r.x + r.width, r.y + r.height));
    return o;
  }
  // The text gets a child object of its own; callers reach that object through Owner() when they
  // want to add an effect beside the text.
  Text& AddText(SceneObject& parent, Rect r, std::string s, int size, Color color) {
    Text& t = Child(parent, "Text", r).AddComponent<Text>();
    t.SetString(std::move(s));
    t.SetFontSize(size);
    t.SetColor(color);
    return t;
  }

  // Runs one frame; the pixels drawn are then readable with At.
  void Render(const std::string& shotName = "") {
    // The screenshot is requested by frame number, and the frame about to run is one past the
    // current count. Without the variable or without a name nothing is requested, so an unnamed
    // Render leaves no PNG behind.
    if (const char* folder = std::getenv("FL_UI_SHOTS"); folder && !shotName.empty())
      backend_->SetScreenshot(std::filesystem::path(folder) / (shotName + ".png"),
                              engine_->GetClock().FrameCount() + 1);
    LogCapture quiet;
    engine_->RunFrame();
    // At computes its index from the frame's width, and the probe points assume this exact size,
    // so both are checked before a test reads pixels.
    ASSERT_EQ(frame_.width, kW);
    ASSERT_EQ(frame_.height, kH);
  }
  // The pixel at column x and row y, counted from the bottom-left like canvas units.
  Pixel At(int x, int y) const {
    // Four bytes per pixel, row after row from the bottom. At a width of 240, pixel (10, 2) starts
    // at (2 * 240 + 10) * 4 = 1960. There is no bounds check: callers must keep x and y within the
    // frame and must have rendered before.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(frame_.width) + static_cast<size_t>(x)) * 4;
    return {frame_.pixels[i], frame_.pixels[i + 1], frame_.pixels[i + 2]};
  }
  template <class Pred>
  Box Find(Pred pred) const {
    // Scans the whole frame, so stray pixels far from the expected place widen the box and make
    // the bounds checks fail.
    Box box;
    for (int y = 0; y < frame_.height; ++y)
      for (int x = 0; x < frame_.width; ++x)
        if (pred(At(x, y))) box.Add(x, y);
    return box;
  }
  template <class Pred>
  int Count(Pred pred, Rect within = Rect{0, 0, kW, kH}) const {
    int n = 0;
    // The upper ends are exclusive, unlike Box. Rect{130, 100, 96, 96} visits columns 130 to 225
    // and rows 100 to 195, which is 9216 pixels. Fractions are cut off, not rounded.
    for (int y = static_cast<int>(within.y); y < static_cast<int>(within.y + within.height); ++y)
      for (int x = static_cast<int>(within.x); x < static_cast<int>(within.x + within.width); ++x)
        if (pred(At(x, y))) ++n;
    return n;
  }
  // Means "differs from the backdrop", so it is only useful on a canvas made with one; over any
  // other background the bare screen would count as drawn.
  static bool Drawn(const Pixel& p) { return !p.IsBackdrop(); }
  // The found box lies inside the rectangle, give or take `margin` pixels.
  static void ExpectInside(const Box& box, Rect r, int margin = 1) {
    // Stops before the comparisons below, which would otherwise report the starting limits of an
    // empty box as positions.
    ASSERT_FALSE(box.Empty()) << "nothing drawn";
    EXPECT_GE(box.minX, static_cast<int>(r.x) - margin);
    EXPECT_GE(box.minY, static_cast<int>(r.y) - margin);
    // The last column inside is one less than x + width, hence the extra -1. With x = 30, width =
    // 180 and a margin of 1, columns 29 to 210 are accepted: one pixel of spill on either side.
    EXPECT_LE(box.maxX, static_cast<int>(r.x + r.width) + margin - 1);
    EXPECT_LE(box.maxY, static_cast<int>(r.y + r.height) + margin - 1);
  }

  // Declared first so that the variable is set before SetUp creates the backend, and is still set
  // while TearDown destroys it.
  test::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<Engine> engine_;
  test::FrameReadBack frame_;
};

// ---------------------------------------------------------------- text

struct AlignCase {
  const char* name;
  Text::Alignment align;
};

// Joins the drawing fixture with a GoogleTest parameter, so each alignment runs as a separate test
// with a fresh backend and engine.
class RenderUiTextTest : public RenderUiTest, public ::testing::WithParamInterface<AlignCase> {};

// Compares the ink with the line origin reported by layout instead of fixed coordinates, so one
// body serves all alignments and does not depend on exact font metrics.
TEST_P(RenderUiTextTest, GlyphsSitOnTheLineOriginsInsideTheBox) {
  SceneObject& canvas = MakeCanvas();
  const Rect box{30, 100, 180, 90};
  const Color gold{1.0f, 0.8f, 0.2f, 1.0f};
  Text& text = AddText(canvas, box, "Fist 42", 28, gold);
  text.SetAlignment(GetParam().align);
  Render(std::string("text-") + GetParam().name);

  const Box drawn = Find(Drawn);
  ExpectInside(drawn, box);
  // Fully covered glyph pixels carry the text colour.
  EXPECT_GT(Count([&](const Pixel& p) { return p.Near(gold); }), 30);
  // No descenders: the ink starts on the baseline and spans the line from its origin.
  ASSERT_EQ(text.Lines().size(), 1u);
  const Text::PlacedLine& line = text.Lines()[0];
  // Line origins are relative to the lower-left corner of the text's rectangle. Adding the box
  // position gives screen pixels directly because the canvas has one pixel per unit.
  const float left = box.x + line.origin.x, baseline = box.y + line.origin.y;
  EXPECT_GE(drawn.minY, baseline - 2.0f);  // round letters overshoot the baseline a little
  EXPECT_LE(drawn.minY, baseline + 1.0f);
  EXPECT_GE(drawn.minX, left - 1.0f);
  EXPECT_LE(drawn.minX, left + 4.0f);  // the first glyph's left bearing
  EXPECT_LE(drawn.maxX, left + line.width + 1.0f);
  // The ink may stop short of the line's width by the last glyph's right bearing, but by no more
  // than 5 pixels; a larger gap would mean that the reported width and the drawn glyphs disagree.
  EXPECT_GE(drawn.maxX, left + line.width - 5.0f);
}

// The lambda turns each case's name into part of the test name, so names must be unique and made
// of letters, digits or underscores. The same name also ends up in the screenshot's file name.
INSTANTIATE_TEST_SUITE_P(Alignments, RenderUiTextTest,
                         ::testing::Values(AlignCase{"UpperLeft", Text::Alignment::UpperLeft},
                                           AlignCase{"MiddleCenter", Text::Alignment::MiddleCenter},
                                           AlignCase{"LowerRight", Text::Alignment::LowerRight}),
                         [](const auto& info) { return std::string(info.param.name); });

// The requested size of 40 cannot hold this caption in a box of 120 by 40, so layout has to choose
// a size between the two limits and wrap the text as well.
TEST_F(RenderUiTest, BestFitPicksASmallerSizeForALongStringAndStaysInTheBox) {
  SceneObject& canvas = MakeCanvas();
  const Rect box{40, 140, 120, 40};
  Text& text = AddText(canvas, box, "A rather long caption for such a small box", 40, Color(1.0f));
  text.SetBestFit(true);
  text.SetBestFitSizes(6, 40);
  Render("best-fit");
  // LayoutFontSize is the size layout settled on, as opposed to the 40 that was asked for. It is
  // read after Render, once the frame has laid out the text.
  EXPECT_LT(text.LayoutFontSize(), 20);
  EXPECT_GE(text.LayoutFontSize(), 6);
  EXPECT_GT(text.Lines().size(), 1u);
  ExpectInside(Find(Drawn), box);
}

// Draws the same word twice, outlined in the upper half and shadowed in the lower, and measures
// how far each effect's colour reaches beyond the white glyphs.
TEST_F(RenderUiTest, OutlineSurroundsTheGlyphsAndShadowIsOffsetByItsDistance) {
  SceneObject& canvas = MakeCanvas();
  const Color white{1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f}, blue{0.0f, 0.0f, 1.0f, 1.0f};
  Text& outlined = AddText(canvas, Rect{20, 200, 200, 60}, "HIT", 40, white);
  auto& outline = outlined.Owner().AddComponent<TextOutline>();
  outline.SetEffectColor(red);
  outline.SetEffectDistance(Vec2(2.0f, 2.0f));
  Text& shadowed = AddText(canvas, Rect{20, 60, 200, 60}, "HIT", 40, white);
  auto& shadow = shadowed.Owner().AddComponent<TextShadow>();
  shadow.SetEffectColor(blue);
  // Canvas y grows upwards, so the negative y moves the shadow down.
  shadow.SetEffectDistance(Vec2(4.0f, -4.0f));
  Render("effects");

  // These limits take only nearly pure colours. Smoothed edge pixels, which mix white, the effect
  // colour and the backdrop, mostly fall outside them, which is why the distances below allow one
  // pixel either way.
  const auto isWhite = [&](const Pixel& p) { return p.Near(white, 10); };
  const auto isRed = [](const Pixel& p) { return p.r > 200 && p.g < 60 && p.b < 60; };
  const auto isBlue = [](const Pixel& p) { return p.b > 200 && p.r < 60 && p.g < 60; };
  Box whiteTop, redTop, whiteBottom, blueBottom;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Pixel p = At(x, y);
      // Row 160 lies between the two texts, whose rectangles cover rows 200 to 259 and 60 to 119.
      // Only white needs splitting; red and blue are collected over the whole frame so that an
      // effect applied to the wrong text shows up in their boxes.
      Box& w = y >= 160 ? whiteTop : whiteBottom;
      if (isWhite(p)) w.Add(x, y);
      if (isRed(p)) redTop.Add(x, y);
      if (isBlue(p)) blueBottom.Add(x, y);
    }
  ASSERT_FALSE(whiteTop.Empty());
  ASSERT_FALSE(redTop.Empty());
  // The outline rings the glyphs by its distance on every side.
  EXPECT_NEAR(redTop.minX, whiteTop.minX - 2, 1);
  EXPECT_NEAR(redTop.maxX, whiteTop.maxX + 2, 1);
  EXPECT_NEAR(redTop.minY, whiteTop.minY - 2, 1);
  EXPECT_NEAR(redTop.maxY, whiteTop.maxY + 2, 1);
  EXPECT_GT(Count(isRed), 100);
  EXPECT_GE(redTop.minY, 160) << "each effect stays with its own text";
  EXPECT_LT(blueBottom.maxY, 160);
  // The shadow is one copy moved right and down.
  ASSERT_FALSE(blueBottom.Empty());
  EXPECT_NEAR(blueBottom.maxX, whiteBottom.maxX + 4, 1);
  EXPECT_NEAR(blueBottom.minY, whiteBottom.minY - 4, 1);
  // The glyphs are drawn over the shadow, yet its left edge can still be measured: below the
  // baseline the shadow of the H's left stem sticks out by 4 rows.
  EXPECT_NEAR(blueBottom.minX, whiteBottom.minX + 4, 1);

  // A disabled effect draws nothing.
  outline.SetEnabled(false);
  shadow.SetEnabled(false);
  // Runs another frame on the same scene and replaces the pixels, so the counts below see only the
  // result with both effects off.
  Render();
  EXPECT_EQ(Count(isRed), 0);
  EXPECT_EQ(Count(isBlue), 0);
}

// ---------------------------------------------------------------- images

struct FillCase {
  const char* name;
  Image::FillMethod method;
  // Which side this selects depends on the method. In the cases below, horizontal uses 0 for left
  // and 1 for right, vertical 0 for bottom, and radial 0 for bottom, 1 for right and 2 for top.
  int origin;
  // Matters to the radial cases; the straight ones all pass true.
  bool clockwise;
  float amount;
  Rect rect;
  std::vector<Vec2> filled, empty;  // probe points
};

class RenderUiFillTest : public RenderUiTest, public ::testing::WithParamInterface<FillCase> {};

// Each case gives points that must carry the fill colour and points that must still show the
// backdrop, so a fill that is too long fails as surely as one that is too short.
TEST_P(RenderUiFillTest, DrawsUpToTheFillAmount) {
  const FillCase& c = GetParam();
  SceneObject& canvas = MakeCanvas();
  const Color green{0.2f, 0.9f, 0.3f, 1.0f};
  Image& image = Child(canvas, "Bar", c.rect).AddComponent<Image>();
  image.SetColor(green);
  image.SetFill(c.method);
  image.SetFillOrigin(c.origin);
  image.SetFillClockwise(c.clockwise);
  image.SetFillAmount(c.amount);
  Render(std::string("fill-") + c.name);
  for (Vec2 p : c.filled)
    EXPECT_TRUE(At(static_cast<int>(p.x), static_cast<int>(p.y)).Near(green))
        << "filled at " << p.x << "," << p.y;
  for (Vec2 p : c.empty)
    EXPECT_TRUE(At(static_cast<int>(p.x), static_cast<int>(p.y)).IsBackdrop())
        << "empty at " << p.x << "," << p.y;
  // Catches paint outside the rectangle in places where no probe point looks.
  ExpectInside(Find(Drawn), c.rect);
}

// Radial probes around the centre (120, 160) of a 120 x 120 square.
constexpr Vec2 kUR{150, 190}, kUL{90, 190}, kLL{90, 130}, kLR{150, 130};
// Covers 60 to 180 across and 100 to 220 up. The probes sit 30 pixels diagonally from its centre,
// in the middle of each quadrant and far from the edges of quarter-turn fills.
const Rect kSquare{60, 100, 120, 120};

INSTANTIATE_TEST_SUITE_P(Fills, RenderUiFillTest,
                         ::testing::Values(FillCase{"HorizontalFromLeft",
                                                    Image::FillMethod::Horizontal,
                                                    0,
                                                    true,
                                                    0.3f,
                                                    {20, 100, 200, 40},
                                                    {{24, 120}, {76, 120}},
                                                    {{84, 120}, {215, 120}}},
                                           FillCase{"HorizontalFromRight",
                                                    Image::FillMethod::Horizontal,
                                                    1,
                                                    true,
                                                    0.3f,
                                                    {20, 100, 200, 40},
                                                    {{164, 120}, {215, 120}},
                                                    {{156, 120}, {24, 120}}},
                                           FillCase{"VerticalFromBottom",
                                                    Image::FillMethod::Vertical,
                                                    0,
                                                    true,
                                                    0.25f,
                                                    {100, 40, 40, 200},
                                                    {{120, 44}, {120, 86}},
                                                    {{120, 94}, {120, 230}}},
                                           FillCase{"Full",
                                                    Image::FillMethod::Horizontal,
                                                    0,
                                                    true,
                                                    1.0f,
                                                    {20, 100, 200, 40},
                                                    {{21, 120}, {218, 120}},
                                                    {{18, 120}, {222, 120}}},
                                           FillCase{"RadialQuarterClockwiseFromTop",
                                                    Image::FillMethod::Radial360,
                                                    2,
                                                    true,
                                                    0.25f,
                                                    kSquare,
                                                    {kUR},
                                                    {kUL, kLL, kLR}},
                                           FillCase{"RadialQuarterAnticlockwiseFromTop",
                                                    Image::FillMethod::Radial360,
                                                    2,
                                                    false,
                                                    0.25f,
                                                    kSquare,
                                                    {kUL},
                                                    {kUR, kLL, kLR}},
                                           FillCase{"RadialHalfClockwiseFromBottom",
                                                    Image::FillMethod::Radial360,
                                                    0,
                                                    true,
                                                    0.5f,
                                                    kSquare,
                                                    {kUL, kLL},
                                                    {kUR, kLR}},
                                           FillCase{"RadialThreeQuartersClockwiseFromRight",
                                                    Image::FillMethod::Radial360,
                                                    1,
                                                    true,
                                                    0.75f,
                                                    kSquare,
                                                    {kLR, kLL, kUL},
                                                    {kUR}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A radial fill of zero could still leave a thin line along its starting direction, so the whole
// frame is counted and not a single pixel may differ from the backdrop.
TEST_F(RenderUiTest, NothingIsDrawnAtAFillAmountOfZero) {
  SceneObject& canvas = MakeCanvas();
  Image& image = Child(canvas, "Bar", Rect{20, 100, 200, 40}).AddComponent<Image>();
  image.SetFill(Image::FillMethod::Radial360);
  image.SetFillAmount(0.0f);
  Render();
  EXPECT_EQ(Count(Drawn), 0);
}

struct ShapeCase {
  const char* name;
  Image::ShapeHint shape;
  // In canvas units, which are pixels here. The rectangle and circle cases pass zero; the circle's
  // size comes from its rectangle.
  float radius;
  Rect rect;
  std::vector<Vec2> filled, empty;
};

class RenderUiShapeTest : public RenderUiTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(RenderUiShapeTest, CornersAreCutByTheShape) {
  const ShapeCase& c = GetParam();
  SceneObject& canvas = MakeCanvas();
  const Color yellow{1.0f, 0.9f, 0.1f, 1.0f};
  Image& image = Child(canvas, "Shape", c.rect).AddComponent<Image>();
  image.SetColor(yellow);
  image.SetShape(c.shape, c.radius);
  Render(std::string("shape-") + c.name);
  for (Vec2 p : c.filled)
    EXPECT_TRUE(At(static_cast<int>(p.x), static_cast<int>(p.y)).Near(yellow))
        << "filled at " << p.x << "," << p.y;
  for (Vec2 p : c.empty)
    EXPECT_TRUE(At(static_cast<int>(p.x), static_cast<int>(p.y)).IsBackdrop())
        << "empty at " << p.x << "," << p.y;
  ExpectInside(Find(Drawn), c.rect);
}

// The rounded corners have a radius of 30. At the lower left the arc's centre is (70, 130), and
// pixel (44, 104) lies about 36 away, so it is cut. At the upper right the centre is (170, 170),
// and (190, 190) lies about 29 away, just inside. The circle has centre (120, 160) and radius 50,
// so (71, 160) is inside by about a pixel and a half while (75, 200), about 60 away, is outside.
INSTANTIATE_TEST_SUITE_P(Shapes, RenderUiShapeTest,
                         ::testing::Values(ShapeCase{"Rectangle",
                                                     Image::ShapeHint::Rectangle,
                                                     0.0f,
                                                     {40, 100, 160, 100},
                                                     {{40, 100}, {44, 104}, {199, 199}, {120, 150}},
                                                     {{39, 150}, {200, 150}}},
                                           ShapeCase{"RoundedRectangle",
                                                     Image::ShapeHint::RoundedRectangle,
                                                     30.0f,
                                                     {40, 100, 160, 100},
                                                     {{120, 150}, {75, 100}, {40, 150}, {190, 190}},
                                                     {{40, 100}, {44, 104}, {196, 196}, {41, 198}}},
                                           ShapeCase{"Circle",
                                                     Image::ShapeHint::Circle,
                                                     0.0f,
                                                     {70, 110, 100, 100},
                                                     {{120, 160}, {71, 160}, {120, 208}},
                                                     {{72, 112}, {167, 207}, {75, 200}}}),
                         [](const auto& info) { return std::string(info.param.name); });

class RenderUiSpriteTest : public RenderUiTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RenderUiSpriteTest, EachSpriteIsASilhouetteInsideItsRectangle) {
  // An unknown name would not fail by itself, since it falls back to the plain shape, so the name
  // is checked before anything is drawn.
  ASSERT_TRUE(UiRenderer::IsKnownSprite(GetParam()));
  SceneObject& canvas = MakeCanvas();
  const Rect r{72, 112, 96, 96};
  Image& image = Child(canvas, "Sprite", r).AddComponent<Image>();
  image.SetColor(Color(0.9f, 0.9f, 0.9f, 1.0f));
  image.SetSprite(GetParam());
  Render(std::string("sprite-") + GetParam());
  ExpectInside(Find(Drawn), r);
  // Neither missing nor a plain square.
  const float share = static_cast<float>(Count(Drawn, r)) / (r.width * r.height);
  // The share is measured over 96 * 96 = 9216 pixels. A full circle would cover about 0.79 of the
  // square, so the upper limit leaves room for round sprites but rejects the fallback rectangle.
  EXPECT_GT(share, 0.2f);
  EXPECT_LT(share, 0.92f);
}

// No name function is given, so GoogleTest numbers these tests by position; inserting a sprite in
// the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Sprites, RenderUiSpriteTest,
                         ::testing::Values("coin", "heart", "fist", "arrow", "lock", "hand", "gear"));

// No colour is set on the coin, so the gold has to come from the way the sprite is drawn. The
// second image shows the fallback for a name that is not known.
TEST_F(RenderUiTest, TheCoinIsGoldAndAnUnknownSpriteDrawsThePlainShape) {
  SceneObject& canvas = MakeCanvas();
  Image& coin = Child(canvas, "Coin", Rect{20, 100, 96, 96}).AddComponent<Image>();
  coin.SetSprite("coin");
  Image& unknown = Child(canvas, "Unknown", Rect{130, 100, 96, 96}).AddComponent<Image>();
  unknown.SetSprite("no such sprite");
  unknown.SetColor(Color(0.3f, 0.4f, 0.9f, 1.0f));
  Render("coin");
  // The coin's centre is (20 + 48, 100 + 48) = (68, 148); the probe lies 10 pixels right of it and
  // 10 below.
  const Pixel face = At(68 + 10, 148 - 10);  // on the face, away from the shine
  EXPECT_GT(face.r, 200);
  EXPECT_GT(face.g, 120);
  EXPECT_LT(face.b, 110);
  EXPECT_GT(face.r, face.g);
  EXPECT_TRUE(At(21, 101).IsBackdrop()) << "the coin is round";
  // Demands every one of the 9216 pixels, so the fallback must reach right into the corners with
  // no softened edge.
  EXPECT_EQ(Count(Drawn, Rect{130, 100, 96, 96}), 96 * 96);
}

TEST_F(RenderUiTest, TheGearHasTeethRoundItsRimAndAHoleInTheMiddle) {
  SceneObject& canvas = MakeCanvas();
  Image& gear = Child(canvas, "Gear", Rect{130, 100, 96, 96}).AddComponent<Image>();
  gear.SetSprite("gear");
  Render("gear");
  // Centre (178, 148), 48 pixels to the edge of the rectangle.
  EXPECT_TRUE(At(178, 148).IsBackdrop()) << "the hole";
  EXPECT_FALSE(At(178 + 41, 148).IsBackdrop()) << "a tooth, straight right";
  // About 41 pixels from the centre, the same distance as the tooth probed above, but some 23
  // degrees further round. Only the angle differs, so the pair shows that the rim is notched and
  // not just smaller than expected.
  EXPECT_TRUE(At(178 + 38, 148 + 16).IsBackdrop()) << "the gap between two teeth";
  EXPECT_FALSE(At(178 + 27, 148 + 11).IsBackdrop()) << "the wheel under that gap";
}

// ---------------------------------------------------------------- input field

TEST_F(RenderUiTest, AFocusedFieldShowsItsCaretAndAHighlightRing) {
  // Takes the same probes before focus, with focus and after losing it, so the caret and the ring
  // must both appear and go away again.
  SceneObject& canvas = MakeCanvas();
  const Rect r{40, 100, 160, 50};
  const Color paper{0.9f, 0.9f, 0.9f, 1.0f};
  SceneObject& fieldObject = Child(canvas, "Field", r);
  fieldObject.AddComponent<Image>().SetColor(paper);
  auto& field = fieldObject.AddComponent<InputField>();
  // The text's rectangle starts at the field's own corner, so line origins can be added straight
  // to the field's position below.
  Text& text = AddText(fieldObject, Rect{0, 0, 160, 50}, "", 24, Color(0.1f, 0.1f, 0.1f, 1.0f));
  text.SetAlignment(Text::Alignment::MiddleLeft);
  field.SetTextComponent(&text);
  field.SetValue("abc");
  field.SetCaretBlinkPeriod(1000.0f);  // no blinking during the test
  Render();

  const Text::PlacedLine& line = text.Lines().at(0);
  // Six pixels above the baseline, a height that a caret beside the text must cross. This and endX
  // are plain numbers taken from the first frame, so later layouts cannot move the probes.
  const int caretRow = static_cast<int>(r.y + line.origin.y + 6.0f);
  const int endX = static_cast<int>(std::ceil(r.x + line.origin.x + line.width));
  const auto darkest = [&] {
    int least = 255;
    // Looks for the darkest red value in the six columns after the text. Starting at the
    // rounded-up end keeps the ink of the last letter out, and a range of columns spares the test
    // from knowing the caret's exact position or width.
    for (int x = endX; x < endX + 6; ++x) least = std::min(least, At(x, caretRow).r);
    return least;
  };
  // The field's top row is 149, so this reads row 151, just outside the field and above its
  // middle.
  const auto ringPixel = [&] { return At(120, static_cast<int>(r.y + r.height) + 1); };
  EXPECT_GT(darkest(), 200) << "no caret before focus";
  EXPECT_TRUE(ringPixel().IsBackdrop());

  field.Focus();
  Render("input-focused");
  EXPECT_LT(darkest(), 80) << "the caret shows right after the text";
  const Pixel ring = ringPixel();
  // Asks only for a clearly blue tint rather than an exact colour, which leaves room for the ring
  // to be blended with the backdrop.
  EXPECT_GT(ring.b, 180);
  EXPECT_GT(ring.b, ring.r + 60);

  field.Unfocus();
  Render();
  EXPECT_GT(darkest(), 200);
  EXPECT_TRUE(ringPixel().IsBackdrop());
}

// ---------------------------------------------------------------- world space and batching

TEST_F(RenderUiTest, AWorldSpaceCanvasIsDrawnWhereTheCameraSeesItAndUnderTheOverlay) {
  SceneObject& cameraObject = engine_->CurrentScene().CreateObject("Main Camera");
  cameraObject.AddComponent<Camera>().SetBackgroundColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
  SceneObject& label = engine_->CurrentScene().CreateObject("Label");
  label.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 5.0f));
  // At this scale the canvas of 100 units is one world unit wide.
  label.GetTransform().SetLocalScale(Vec3(0.01f));
  label.AddComponent<Canvas>().SetMode(Canvas::RenderMode::WorldSpace);
  label.AddComponent<UiRect>().SetSizeDelta(Vec2(100.0f, 100.0f));
  SceneObject& plate = Child(label, "Plate", Rect{0, 0, 100, 100});
  const Color red{1.0f, 0.1f, 0.1f, 1.0f};
  plate.AddComponent<Image>().SetColor(red);

  // Made without a backdrop, which would cover the whole screen and hide the world-space plate.
  SceneObject& overlay = MakeCanvas(false);
  const Color green{0.1f, 1.0f, 0.1f, 1.0f};
  // Covers the lower-left quarter of the screen, so its upper-right corner meets the screen
  // centre, where the camera shows the plate. One quarter of the plate is hidden and the rest
  // stays visible.
  Child(overlay, "Corner", Rect{0, 0, 120, 160}).AddComponent<Image>().SetColor(green);
  Render("world");

  // Where the plate lands depends on the camera's projection, so its position is asked for after
  // the frame instead of being written as constants. The minimum width makes sure that probes 2
  // and 3 pixels from the centre or edge stay on the plate.
  const Rect onScreen = plate.GetComponent<UiRect>()->ScreenRect();
  ASSERT_GT(onScreen.width, 10.0f);
  const int cx = static_cast<int>(onScreen.x + onScreen.width * 0.5f);
  const int cy = static_cast<int>(onScreen.y + onScreen.height * 0.5f);
  EXPECT_TRUE(At(cx + 2, cy + 2).Near(red));
  EXPECT_TRUE(At(cx - 2, cy - 2).Near(green)) << "the overlay is on top";
  EXPECT_FALSE(At(static_cast<int>(onScreen.x + onScreen.width) + 3, cy).Near(red));
  EXPECT_TRUE(At(static_cast<int>(onScreen.x + onScreen.width) - 3, cy + 2).Near(red));
}

// Puts a plate across the middle of the screen and a prepared depth buffer behind the drawing, so
// that only one half of the plate may survive the depth test.
TEST_F(RenderUiTest, WorldSpaceCanvasesAreHiddenBehindNearerDepth) {
  SceneObject& cameraObject = engine_->CurrentScene().CreateObject("Main Camera");
  cameraObject.AddComponent<Camera>();
  SceneObject& label = engine_->CurrentScene().CreateObject("Label");
  label.GetTransform().SetPosition(Vec3(0.0f, 0.0f, 5.0f));
  // Five world units wide, enough for the plate to reach both sides of the screen's middle.
  label.GetTransform().SetLocalScale(Vec3(0.05f));
  label.AddComponent<Canvas>().SetMode(Canvas::RenderMode::WorldSpace);
  label.AddComponent<UiRect>().SetSizeDelta(Vec2(100.0f, 100.0f));
  const Color red{1.0f, 0.1f, 0.1f, 1.0f};
  Child(label, "Plate", Rect{0, 0, 100, 100}).AddComponent<Image>().SetColor(red);

  // A renderer of the test's own draws over a depth buffer whose left half is nearer than
  // anything (as a shape in front would leave it).
  auto renderer = std::make_shared<UiRenderer>(backend_->IsGles());
  ASSERT_TRUE(renderer->IsReady());
  const bool gles = backend_->IsGles();
  // OpenGL ES has only the float version of this call, while desktop OpenGL has had the double
  // version from the start, so the choice follows the context in use.
  const auto clearDepth = [gles](float depth) {
    if (gles)
      glClearDepthf(depth);
    else
      glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
  };
  // Runs after the backend's own passes and clears the colour they left, so the red that is found
  // later comes from this renderer alone. The renderer is captured as a shared pointer because the
  // pass stays with the backend after this test's local variables are gone.
  backend_->AddDrawPass([renderer, clearDepth, gles](Engine& engine, const ScreenInfo& screen) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    clearDepth(1.0f);
    glEnable(GL_SCISSOR_TEST);
    // The scissor also limits glClear, so only columns 0 to 119 get depth 0 while the right half
    // keeps the far value of 1 from the full clear above. It must be off again before drawing, or
    // the right half would receive nothing.
    glScissor(0, 0, screen.width / 2, screen.height);
    clearDepth(0.0f);
    glDisable(GL_SCISSOR_TEST);
    // The clear depth is lasting context state, so the usual far value is put back for whoever
    // clears next.
    if (gles)
      glClearDepthf(1.0f);
    else
      glClearDepth(1.0);
    renderer->Draw(engine, screen);
  });
  // The read-back pass was added first; it must run after the test's renderer.
  std::vector<unsigned char> shot;
  backend_->AddDrawPass([&](Engine&, const ScreenInfo& screen) {
    // Four bytes per pixel with rows from the bottom up, the layout that At expects. The vector is
    // captured by reference, so no further frame may run once this test body has ended.
    shot.assign(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 4, 0);
    glReadPixels(0, 0, screen.width, screen.height, GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
  });
  Render();
  // Swaps in the later read-back so that At can be used on it; the width and height from the first
  // read-back still apply because the screen is the same.
  frame_.pixels = shot;
  EXPECT_EQ(renderer->LastFrame().drawCalls, 1);
  // Ten pixels to either side of column 120, where the two depth halves meet.
  EXPECT_TRUE(At(kW / 2 + 10, kH / 2).Near(red)) << "in front of the far half";
  EXPECT_FALSE(At(kW / 2 - 10, kH / 2).Near(red)) << "behind the near half";
}

// Batching must follow the drawing order: neighbours of the same kind share a call, and a change
// of kind starts a new one. Each case checks both the number of calls and that its images are
// really visible.
TEST_F(RenderUiTest, SpritesAndRadialFillsAreDrawnByTheirOwnCallsAndStillShow) {
  struct Case {
    const char* name;
    std::vector<const char*> images;  // "box", a sprite name, or "radial"
    int drawCalls;
  };
  // The backdrop is a plain image too and joins the first run of boxes. In "sprites together" the
  // backdrop and the box make one call, and coin and heart share the second. In "sprite between
  // plain" the last box cannot join the first, since that would change the order, which gives
  // three.
  const std::vector<Case> cases = {
      {"plain only", {"box", "box", "box"}, 1},
      {"sprites together", {"box", "coin", "heart"}, 2},
      {"sprite between plain", {"box", "fist", "box"}, 3},
      {"radial fill between plain", {"box", "radial", "box"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning the new engine directly would construct it while the old one still existed, so the
    // old one is released first.
    engine_.reset();  // one engine at a time
    engine_ = std::make_unique<Engine>(*backend_);
    SceneObject& canvas = MakeCanvas();
    std::vector<Rect> rects;
    for (size_t i = 0; i < c.images.size(); ++i) {
      // Left edges at 10, 85 and 160 leave 11 pixels between images, so the count for one
      // rectangle never includes a neighbour.
      const Rect r{10.0f + 75.0f * static_cast<float>(i), 100, 64, 64};
      rects.push_back(r);
      Image& image = Child(canvas, "Image", r).AddComponent<Image>();
      image.SetColor(Color(0.9f, 0.9f, 0.9f, 1.0f));
      if (std::string(c.images[i]) == "radial") {
        image.SetFill(Image::FillMethod::Radial360);
        image.SetFillAmount(0.5f);
      } else if (std::string(c.images[i]) != "box") {
        image.SetSprite(c.images[i]);
      }
    }
    // A new renderer for each case. Passes added by earlier cases stay on the backend and run
    // again, but each keeps its own statistics, so only the newest one is asked.
    auto renderer = std::make_shared<UiRenderer>(backend_->IsGles());
    backend_->AddDrawPass(
        [renderer](Engine& engine, const ScreenInfo& screen) { renderer->Draw(engine, screen); });
    Render();
    EXPECT_EQ(renderer->LastFrame().drawCalls, c.drawCalls);
    for (size_t i = 0; i < rects.size(); ++i) {
      // A half-turn radial fill should cover about 0.5 of its square. The limits tell a filled box
      // from a sprite or partial fill, and the last check also catches images that vanish
      // altogether.
      const float share = static_cast<float>(Count(Drawn, rects[i])) / (rects[i].width * rects[i].height);
      if (std::string(c.images[i]) == "box")
        EXPECT_GT(share, 0.95f) << i;
      else
        EXPECT_LT(share, 0.9f) << i << ": drawn as a plain box";
      EXPECT_GT(share, 0.2f) << i;
    }
  }
}

// Rounded corners, straight fills, glyphs and shadows must all fit in one batch together with the
// backdrop; in contrast to radial fills and sprites, none of them may split it.
TEST_F(RenderUiTest, AnOverlayCanvasOfImagesAndTextsIsOneDrawCall) {
  SceneObject& canvas = MakeCanvas();
  for (int i = 0; i < 5; ++i) {
    Image& bar =
        Child(canvas, "Bar", Rect{10, 10.0f + 50.0f * static_cast<float>(i), 100, 30}).AddComponent<Image>();
    bar.SetShape(Image::ShapeHint::RoundedRectangle, 8.0f);
    bar.SetFill(Image::FillMethod::Horizontal);
    // Runs from 0.2 to 1.0, so partly filled and full bars are mixed within the same batch.
    bar.SetFillAmount(0.2f * static_cast<float>(i + 1));
    Text& label = AddText(canvas, Rect{120, 10.0f + 50.0f * static_cast<float>(i), 110, 30},
                          "Label " + std::to_string(i), 18, Color(1.0f));
    label.Owner().AddComponent<TextShadow>();
  }
  auto renderer = std::make_shared<UiRenderer>(backend_->IsGles());
  backend_->AddDrawPass(
      [renderer](Engine& engine, const ScreenInfo& screen) { renderer->Draw(engine, screen); });
  Render();
  // Kept as a copy, because the second frame brings new statistics to compare with these.
  const UiRenderer::FrameStats first = renderer->LastFrame();
  EXPECT_EQ(first.drawCalls, 1);
  // The labels use five different letters and the digits 0 to 4, so even with each glyph drawn
  // once into the atlas there are more than five.
  EXPECT_GT(first.glyphsRasterised, 5);
  Render();
  EXPECT_EQ(renderer->LastFrame().glyphsRasterised, 0) << "glyphs are kept in the atlas";
  // An unchanged scene must give the same number of quads, which shows that the second frame drew
  // everything again and did not reach zero new glyphs by skipping the text.
  EXPECT_EQ(renderer->LastFrame().quads, first.quads);
}

}  // namespace
}  // namespace fl
