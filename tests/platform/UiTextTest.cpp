/*
 * Checks font measuring and line breaking, then text elements in a rectangle, then editing in an
 * input field. The font tests use a font directly, without an engine; the others share a fixture
 * with a 720 x 1280 canvas on a headless backend. The input field tests build on that fixture,
 * feed in taps, text and keys, and run frames so that the field sees them. For the default font,
 * expected widths are measured from the font itself, so they don't depend on its exact metrics.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"

using namespace fl;

namespace {

// Lines hold a start and a length in bytes, not text, so `text` must be the very string that was
// laid out. With a shorter one substr could throw.
std::vector<std::string> LineTexts(std::string_view text, const std::vector<Font::Line>& lines) {
  std::vector<std::string> out;
  for (const Font::Line& l : lines) out.emplace_back(text.substr(l.begin, l.length));
  return out;
}

// ---------------------------------------------------------------- font

TEST(UiFontTest, TheDefaultFontMeasuresLongerStringsWiderAndScalesWithSize) {
  Font& font = Font::Default();
  // Stops here if the font did not load, since the rest would then measure the fallback metrics.
  ASSERT_TRUE(font.IsLoaded()) << font.Path();
  const float hello = font.MeasureWidth("Hello", 20);
  EXPECT_GT(hello, 20.0f);
  EXPECT_GT(font.MeasureWidth("Hello world", 20), hello);
  EXPECT_NEAR(font.MeasureWidth("Hello", 40), 2.0f * hello, 0.01f);
  // A proportional font: narrow letters are narrower than wide ones.
  EXPECT_LT(font.MeasureWidth("iiii", 20), font.MeasureWidth("WWWW", 20));
  EXPECT_GT(font.LineHeight(20), 20.0f);
  EXPECT_GT(font.Ascent(20), 0.0f);
  // Descent is signed: it lies below the baseline, so it is negative while the ascent is positive.
  EXPECT_LT(font.Descent(20), 0.0f);
}

TEST(UiFontTest, AMissingFontLogsOnceAndMeasuresWithFallbackMetrics) {
  // Has to exist before the font does, so that an error logged while loading is counted.
  LogCapture capture;
  Font font("/nonexistent/fonts/none.ttf");
  EXPECT_FALSE(font.IsLoaded());
  // The fallback gives each character half the font size: 4 x 5 = 20.
  EXPECT_FLOAT_EQ(font.MeasureWidth("abcd", 10), 20.0f);
  EXPECT_GT(font.LineHeight(10), 0.0f);
  // Five characters come to 25, over the limit of 22, so the line breaks at the space into "ab"
  // and "cd".
  EXPECT_EQ(font.Layout("ab cd", 10, 22.0f).size(), 2u);
  // Still one error after measuring and laying out: using a missing font does not log again.
  EXPECT_EQ(capture.Count(LogLevel::Error), 1);
}

TEST(UiFontTest, LayoutWrapsAtSpacesBreaksLongWordsAndHonoursNewlines) {
  Font& font = Font::Default();
  // The limit used below is this width plus 1, so that rounding cannot push the second word out
  // while the third still does not fit.
  const float twoWords = font.MeasureWidth("aaa bbb", 20);
  const std::string text = "aaa bbb ccc";
  EXPECT_EQ(LineTexts(text, font.Layout(text, 20, twoWords + 1.0f)),
            (std::vector<std::string>{"aaa bbb", "ccc"}));
  // The last argument turns wrapping off, so the same limit no longer breaks the line.
  EXPECT_EQ(LineTexts(text, font.Layout(text, 20, twoWords + 1.0f, false)),
            (std::vector<std::string>{"aaa bbb ccc"}));
  // The width of a wrapped line leaves out the space it broke at.
  EXPECT_NEAR(font.Layout(text, 20, twoWords + 1.0f)[0].width, twoWords, 1e-3f);

  const std::string word = "abcdefghijkl";
  // Room for about four letters of a twelve-letter word without spaces, which forces breaks inside
  // the word.
  const float limit = font.MeasureWidth("abcd", 20) + 0.5f;
  const auto lines = font.Layout(word, 20, limit);
  EXPECT_GT(lines.size(), 2u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(l.width, limit);
    joined += word.substr(l.begin, l.length);
  }
  // A break inside a word loses nothing and repeats nothing, unlike a break at a space, which
  // drops the space.
  EXPECT_EQ(joined, word);

  const std::string para = "one\ntwo three";
  // The limit is far too wide to matter, so the newline alone makes the break, and it belongs to
  // neither line.
  EXPECT_EQ(LineTexts(para, font.Layout(para, 20, 10000.0f)), (std::vector<std::string>{"one", "two three"}));
  // Empty text still yields one line, so callers may look at the first line without a check.
  EXPECT_EQ(font.Layout("", 20, 100.0f).size(), 1u);
}

TEST(UiFontTest, MalformedTextMeasuresWithoutReadingPastTheEnd) {
  Font& font = Font::Default();
  const std::string cut = "ok\xE2\x82";  // a three-byte sequence cut short
  // The broken sequence must still add width instead of vanishing, and the missing third byte must
  // not be read.
  EXPECT_GT(font.MeasureWidth(cut, 20), font.MeasureWidth("ok", 20));
  std::size_t i = 0;
  // The index is both input and output: it moves on by the bytes used, two for this character, and
  // so has to be set back before the next call.
  EXPECT_EQ(Font::NextCodepoint("\xC3\xA9", i), U'\u00E9');
  EXPECT_EQ(i, 2u);
  i = 0;
  // Two bytes that spell the value zero, which UTF-8 forbids as too long; the decoder answers with
  // the replacement character.
  EXPECT_EQ(Font::NextCodepoint("\xC0\x80", i), char32_t{0xFFFD});  // overlong
}

// ---------------------------------------------------------------- text element

class UiTextTest : public ::testing::Test {
 protected:
  // The frame lets the canvas take up the screen size before a test lays out any text.
  void SetUp() override {
    backend.SetScreenSize(720, 1280);
    canvas = &scene().CreateObject("canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<UiRect>();
    engine.RunFrame();
  }
  // The box keeps the default centred anchors, so its size delta is its actual size. The scene
  // owns the object; the reference is good while that object lives.
  Text& MakeText(Vec2 size, std::string s) {
    SceneObject& o = scene().CreateObject("text", &canvas->GetTransform());
    o.AddComponent<UiRect>().SetSizeDelta(size);
    Text& t = o.AddComponent<Text>();
    t.SetString(std::move(s));
    return t;
  }
  Scene& scene() { return engine.CurrentScene(); }
  HeadlessBackend backend;
  Engine engine{backend};
  SceneObject* canvas = nullptr;
};

TEST_F(UiTextTest, BestFitShrinksALongStringAndGrowsAShortOneToTheMaximum) {
  Text& longText =
      MakeText({200, 60}, "a rather long sentence that cannot fit this small box at a large size");
  longText.SetBestFit(true);
  longText.SetBestFitSizes(8, 60);
  // Best fit searches whole font sizes between the two limits and ignores the plain font size.
  const int chosen = longText.LayoutFontSize();
  EXPECT_GE(chosen, 8);
  EXPECT_LT(chosen, 60);
  EXPECT_LE(longText.LayoutSize().y, 60.0f + 0.01f);
  // The largest size that fits: one more does not.
  Font& font = longText.Font();
  // Repeats the layout by hand one size larger. That size fails if its lines together are taller
  // than 60 or one of them is wider than 200; the extra 0.01 absorbs float rounding.
  const auto bigger = font.Layout(longText.String(), chosen + 1, 200.0f);
  const float biggerHeight = font.LineHeight(chosen + 1) * static_cast<float>(bigger.size());
  bool biggerFits = biggerHeight <= 60.01f;
  for (const auto& l : bigger) biggerFits = biggerFits && l.width <= 200.01f;
  EXPECT_FALSE(biggerFits);

  Text& shortText = MakeText({400, 200}, "Hi");
  shortText.SetBestFit(true);
  shortText.SetBestFitSizes(8, 60);
  // There is room for more than 60 in this box, so the maximum is what stops the growth.
  EXPECT_EQ(shortText.LayoutFontSize(), 60);

  // Nothing fits: the minimum.
  Text& tiny = MakeText({5, 5}, "does not fit");
  tiny.SetBestFit(true);
  tiny.SetBestFitSizes(12, 30);
  // The minimum wins over fitting, so such a text is larger than its rectangle.
  EXPECT_EQ(tiny.LayoutFontSize(), 12);
}

TEST_F(UiTextTest, LayoutFollowsChangesOfTheStringTheSizeAndTheRectangle) {
  Text& t = MakeText({400, 100}, "Hi");
  t.SetFontSize(30);
  EXPECT_EQ(t.LayoutFontSize(), 30);  // no best fit: the font size
  t.SetBestFit(true);
  t.SetBestFitSizes(10, 50);
  EXPECT_EQ(t.LayoutFontSize(), 50);
  // A smaller rectangle is noticed on the next query.
  t.Owner().GetComponent<UiRect>()->SetSizeDelta({40, 20});
  // A line is taller than its font size here, so a box 20 high cannot take 50. This value must
  // also stay above the minimum of 10, or the longer string below could not go lower still.
  const int small = t.LayoutFontSize();
  EXPECT_LT(small, 50);
  t.SetString("Hi Hi Hi Hi Hi Hi");
  EXPECT_LT(t.LayoutFontSize(), small);
}

TEST_F(UiTextTest, AlignmentPlacesLinesInTheRectangle) {
  Text& t = MakeText({400, 200}, "Hi");
  t.SetFontSize(20);
  // The leftover width, 400 - w, decides the expected origins: none of it on the left, half of it,
  // or all of it.
  const float w = t.Font().MeasureWidth("Hi", 20);
  struct Case {
    Text::Alignment align;
    float x;
  };
  for (const Case c :
       {Case{Text::Alignment::UpperLeft, 0.0f}, Case{Text::Alignment::MiddleCenter, (400 - w) / 2},
        Case{Text::Alignment::LowerRight, 400 - w}}) {
    t.SetAlignment(c.align);
    ASSERT_EQ(t.Lines().size(), 1u);
    EXPECT_NEAR(t.Lines()[0].origin.x, c.x, 1e-3f);
  }
  t.SetAlignment(Text::Alignment::UpperLeft);
  const float upper = t.Lines()[0].origin.y;
  t.SetAlignment(Text::Alignment::LowerLeft);
  const float lower = t.Lines()[0].origin.y;
  // The origin is a point on the baseline, measured up from the lower edge, so the top line sits
  // one ascent below 200.
  EXPECT_NEAR(upper, 200.0f - t.Font().Ascent(20), 1e-3f);
  EXPECT_GT(upper, lower);
  EXPECT_GT(lower, 0.0f);  // the descent stays inside
}

TEST_F(UiTextTest, OutlineAndShadowAreSeparateEffectsWithDefaults) {
  Text& t = MakeText({100, 50}, "x");
  SceneObject& o = t.Owner();
  EXPECT_EQ(o.GetComponent<TextShadow>(), nullptr);
  auto& outline = o.AddComponent<TextOutline>();
  EXPECT_EQ(o.GetComponent<TextShadow>(), nullptr);  // an outline is not a shadow
  auto& shadow = o.AddComponent<TextShadow>();
  EXPECT_EQ(o.GetComponent<TextShadow>(), &shadow);
  EXPECT_EQ(o.GetComponent<TextOutline>(), &outline);
  // One unit right and one down, as y points up.
  EXPECT_EQ(shadow.EffectDistance(), Vec2(1, -1));
  EXPECT_EQ(outline.EffectColor(), Color(0, 0, 0, 0.5f));
  EXPECT_TRUE(shadow.Enabled());
}

// ---------------------------------------------------------------- input field

class UiInputFieldTest : public UiTextTest {
 protected:
  // The base goes first because the field hangs under the canvas it makes.
  void SetUp() override {
    UiTextTest::SetUp();
    SceneObject& o = scene().CreateObject("field", &canvas->GetTransform());
    o.AddComponent<UiRect>().SetSizeDelta({300, 60});  // centred: 210..510 x 610..670
    o.AddComponent<Image>();
    field = &o.AddComponent<InputField>();
    SceneObject& shown = scene().CreateObject("text", &o.GetTransform());
    shown.AddComponent<UiRect>();
    text = &shown.AddComponent<Text>();
    SceneObject& hint = scene().CreateObject("placeholder", &o.GetTransform());
    hint.AddComponent<UiRect>();
    placeholder = &hint.AddComponent<Text>();
    placeholder->SetString("Level");
    // The field writes to one text and switches the other on while its value is empty; both are
    // children of the field's object.
    field->SetTextComponent(text);
    field->SetPlaceholder(placeholder);
    field->onValueChanged = [this](const std::string& v) { changes.push_back(v); };
    field->onEndEdit = [this](const std::string& v) { ends.push_back(v); };
    engine.RunFrame();
  }
  // The engine (in the base) outlives the recorded lists; the unload ends a running edit.
  void TearDown() override {
    // Members of this class are destroyed before those of the base, so by the time the engine
    // unloads, a callback left in place would push into a destroyed list.
    field->onValueChanged = nullptr;
    field->onEndEdit = nullptr;
  }
  // Two frames leave room for the press and the release to arrive one after the other.
  void Tap(Vec2 p) {
    backend.Tap(p);
    engine.RunFrame();
    engine.RunFrame();
  }
  void Type(std::string s) {
    backend.TypeText(std::move(s));
    engine.RunFrame();
  }
  void Press(Key k) {
    backend.PressKey(k);
    engine.RunFrame();
  }
  InputField* field = nullptr;
  Text* text = nullptr;
  Text* placeholder = nullptr;
  std::vector<std::string> changes, ends;
};

TEST_F(UiInputFieldTest, TypingBackspaceAndSubmit) {
  // Text typed without focus is dropped, not kept for later: the value after the tap starts from
  // nothing.
  Type("ignored");  // not focused yet
  EXPECT_EQ(field->Value(), "");
  EXPECT_TRUE(placeholder->Enabled());

  Tap({360, 640});
  ASSERT_TRUE(field->IsFocused());
  EXPECT_TRUE(field->CaretVisible());
  Type("12");
  Type("3");
  EXPECT_EQ(field->Value(), "123");
  EXPECT_EQ(text->String(), "123");
  EXPECT_FALSE(placeholder->Enabled());
  Press(Key::Backspace);
  EXPECT_EQ(field->Value(), "12");
  // Changes are reported per frame of typing, not per character: "12" arrives as one entry.
  // Backspace reports as well.
  EXPECT_EQ(changes, (std::vector<std::string>{"12", "123", "12"}));

  Press(Key::Enter);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_FALSE(field->CaretVisible());
  // Enter ends the edit once and hands over the final value; what is typed afterwards goes
  // nowhere.
  EXPECT_EQ(ends, (std::vector<std::string>{"12"}));
  Type("4");
  EXPECT_EQ(field->Value(), "12");

  // Backspace down to empty shows the placeholder again.
  Tap({360, 640});
  Press(Key::Backspace);
  Press(Key::Backspace);
  // One more than there are characters: on an empty value it must do nothing.
  Press(Key::Backspace);
  EXPECT_EQ(field->Value(), "");
  EXPECT_TRUE(placeholder->Enabled());
}

TEST_F(UiInputFieldTest, IntegerContentAndCharacterLimitFilterTyping) {
  field->SetContent(InputField::ContentType::IntegerNumber);
  field->SetCharacterLimit(4);
  Tap({360, 640});
  // The leading minus, 1, 2 and 3 pass. The letters are refused, and so is the second minus, as it
  // is not in front. That fills the limit of four, so the newline and 45 add nothing.
  Type("-1a2-b3\n45");
  EXPECT_EQ(field->Value(), "-123");

  field->SetContent(InputField::ContentType::Standard);
  field->SetCharacterLimit(3);
  EXPECT_EQ(field->Value(), "-12");  // cut to the new limit
  // Makes room for one character under the limit of 3, so the accented letter fits and x, y and z
  // do not.
  Press(Key::Backspace);
  Type("\xC3\xA9xyz");  // one two-byte character counts once
  EXPECT_EQ(field->Value(), "-1\xC3\xA9");
  // Must take both bytes of the letter; removing just one would leave broken text behind.
  Press(Key::Backspace);
  EXPECT_EQ(field->Value(), "-1");
}

TEST_F(UiInputFieldTest, APressElsewhereEndsTheEdit) {
  Tap({360, 640});
  Type("7");
  // Well outside the field's 210..510 x 610..670. Losing focus this way reports the value just as
  // Enter does.
  Tap({50, 50});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"7"}));
}

}  // namespace
