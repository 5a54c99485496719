// Styled texts: font, scaled size and the outline and shadow set from the shared styles.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/FontSettings.h"
#include "framework/SA.h"
#include "framework/TextSettingsData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"
#include "platform/ui/UiRect.h"
#include "tests/support/GameHarness.h"
#include "world/TextScript.h"

using StandardAssets::FontSettings;
using StandardAssets::SA;
using StandardAssets::TextSettingsData;
using StandardAssets::TextType;

namespace {

// Prepares one shared style asset and hands out texts to style. A test changes the asset first and
// calls Style() last, because the script applies its style while it is being added.
class TextScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The styles hang on a static, so they are cleared before and after each test to keep one from
    // leaking into the next.
    fl::test::GameHarness::ResetStatics();
    font_ = std::make_shared<FontSettings>();
    font_->font = "ui.ttf";
    auto data = std::make_shared<TextSettingsData>();
    // All five styles share the one font_ asset, so changing its fontScaleSize in a test affects
    // whichever style that test uses.
    for (TextSettingsData::TextSettings* s : {&data->t1, &data->t2, &data->t3, &data->t4, &data->b1}) {
      s->fontSettings = font_;
      s->outline = true;
      // The two axes and the two effects have different distances, so a mix-up between them cannot
      // pass.
      s->outlineEffectDistance = fl::Vec2(3.0f, 6.0f);
      s->outlineEffectColor = fl::Color(1.0f, 0.0f, 0.0f, 1.0f);
      s->shadow = true;
      s->shadowEffectDistance = fl::Vec2(0.0f, -9.0f);
      s->shadowEffectColor = fl::Color(0.0f, 0.0f, 1.0f, 0.5f);
    }
    SA::TextSettingsData = data;
    // A plain pointer for editing the records; it is valid only as long as SA::TextSettingsData
    // holds the asset.
    data_ = data.get();
  }
  void TearDown() override { fl::test::GameHarness::ResetStatics(); }

  // A text of `size` points, and its script added (and so run) with the given design size.
  fl::Text& MakeText(int size = 14) {
    fl::SceneObject& o = engine.CurrentScene().CreateObject("Label");
    o.AddComponent<fl::UiRect>();
    auto& text = o.AddComponent<fl::Text>();
    text.SetFontSize(size);
    return text;
  }
  TextScript& Style(fl::Text& text, int realFontSize, TextType type) {
    return text.Owner().AddComponent<TextScript>(realFontSize, type);
  }

  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
  fl::LogCapture log;
  std::shared_ptr<FontSettings> font_;
  TextSettingsData* data_ = nullptr;
};

TEST_F(TextScriptTest, AStyleSetsItsFontTheScaledSizeAndShadowThenOutlineScaledBySize) {
  font_->fontScaleSize = 1.25f;
  fl::Text& text = MakeText();
  Style(text, 18, TextType::t2);
  EXPECT_EQ(text.FontSize(), 22) << "1.25 x 18 truncated";
  EXPECT_EQ(&text.Font(), &fl::Font::Default());
  // The shadow is added first when the text has neither effect.
  const auto components = text.Owner().GetComponents<fl::TextEffect>();
  ASSERT_EQ(components.size(), 2u);
  EXPECT_NE(dynamic_cast<fl::TextShadow*>(components[0]), nullptr);
  EXPECT_NE(dynamic_cast<fl::TextOutline*>(components[1]), nullptr);
  auto* shadow = text.Owner().GetComponent<fl::TextShadow>();
  auto* outline = text.Owner().GetComponent<fl::TextOutline>();
  // The effects scale by the truncated size, 22 rather than 22.5, over the 36 points at which
  // distances apply unchanged.
  const float k = 22.0f / 36.0f;
  EXPECT_TRUE(shadow->Enabled());
  EXPECT_FLOAT_EQ(shadow->EffectDistance().y, -9.0f * k);
  EXPECT_EQ(shadow->EffectColor(), fl::Color(0.0f, 0.0f, 1.0f, 0.5f));
  EXPECT_TRUE(outline->Enabled());
  EXPECT_FLOAT_EQ(outline->EffectDistance().x, 3.0f * k);
  EXPECT_FLOAT_EQ(outline->EffectDistance().y, 6.0f * k);
  EXPECT_EQ(outline->EffectColor(), fl::Color(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(TextScriptTest, SwitchedOffEffectsAreDisabledAndExistingOnesAreReused) {
  // Switched off in the record, yet both components are expected on the text: the missing shadow
  // is still added, only disabled.
  data_->t3.outline = false;
  data_->t3.shadow = false;
  fl::Text& text = MakeText();
  // Added before the script, which has to take over this outline instead of adding a second one.
  auto& own = text.Owner().AddComponent<fl::TextOutline>();
  Style(text, 36, TextType::t3);
  EXPECT_EQ(text.Owner().GetComponents<fl::TextOutline>().size(), 1u);
  EXPECT_EQ(text.Owner().GetComponent<fl::TextOutline>(), &own);
  EXPECT_FALSE(own.Enabled());
  EXPECT_FALSE(text.Owner().GetComponent<fl::TextShadow>()->Enabled());
  // A 36-point text takes the record's distances unchanged.
  EXPECT_EQ(own.EffectDistance(), fl::Vec2(3.0f, 6.0f));
}

TEST_F(TextScriptTest, NoneOnlyResetsTheSizeAndLogsNothing) {
  fl::Text& text = MakeText(30);
  Style(text, 25, TextType::none);
  // Without a style there is no font scale, so the design size is used as it is.
  EXPECT_EQ(text.FontSize(), 25);
  EXPECT_EQ(text.Owner().GetComponent<fl::TextEffect>(), nullptr);
  EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(TextScriptTest, B1ChangesFontAndSizeButLeavesTheEffectsAlone) {
  // 2.0 x 20 gives the 40 checked below.
  font_->fontScaleSize = 2.0f;
  fl::Text& text = MakeText();
  auto& shadow = text.Owner().AddComponent<fl::TextShadow>();
  shadow.SetEnabled(false);
  // Disabled and with a distance of its own. The b1 record has its shadow switched on, so applying
  // it would change both.
  shadow.SetEffectDistance(fl::Vec2(7.0f, 7.0f));
  Style(text, 20, TextType::b1);
  EXPECT_EQ(text.FontSize(), 40);
  EXPECT_EQ(&text.Font(), &fl::Font::Default());
  EXPECT_FALSE(shadow.Enabled());
  EXPECT_EQ(shadow.EffectDistance(), fl::Vec2(7.0f, 7.0f));
  EXPECT_EQ(text.Owner().GetComponent<fl::TextOutline>(), nullptr);
}

TEST_F(TextScriptTest, ABestFitTextScalesTheEffectsByTheSizeItsLayoutChose) {
  fl::Text& text = MakeText();
  text.Owner().GetComponent<fl::UiRect>()->SetSizeDelta(fl::Vec2(2000.0f, 2000.0f));
  text.SetString("Hi");
  text.SetBestFit(true);
  text.SetBestFitSizes(10, 24);  // the box is big enough for the largest size
  Style(text, 60, TextType::t1);
  ASSERT_EQ(text.LayoutFontSize(), 24);
  // The font size keeps the design value of 60; only the effects follow the 24 points that the
  // layout picked.
  EXPECT_EQ(text.FontSize(), 60);
  // 24 / 36 is two thirds, so the outline's 6 becomes 4 and the shadow's -9 becomes -6.
  const float k = 24.0f / 36.0f;
  EXPECT_FLOAT_EQ(text.Owner().GetComponent<fl::TextOutline>()->EffectDistance().y, 6.0f * k);
  EXPECT_FLOAT_EQ(text.Owner().GetComponent<fl::TextShadow>()->EffectDistance().y, -9.0f * k);
}

TEST_F(TextScriptTest, TheScaledSizeIsTruncated) {
  font_->fontScaleSize = 0.5f;
  fl::Text& text = MakeText();
  Style(text, 25, TextType::t4);
  // 0.5 x 25 is 12.5, which becomes 12.
  EXPECT_EQ(text.FontSize(), 12);
}

TEST_F(TextScriptTest, WithoutTheStyleAssetEveryEnablingLogsTextSettingsNull) {
  // Drops the asset that SetUp() installed; data_ must not be used from here on.
  SA::TextSettingsData = nullptr;
  fl::Text& text = MakeText(30);
  TextScript& script = Style(text, 18, TextType::t1);
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 2) << "styled on creation and on enabling";
  script.SetEnabled(false);
  script.SetEnabled(true);
  // Disabling logs nothing and enabling adds one error, which makes 2 + 1 = 3.
  EXPECT_EQ(log.Count(fl::LogLevel::Error), 3);
  for (const fl::LogEntry& e : log.Entries()) EXPECT_EQ(e.message, "TextSettings null");
  // The design size is set before the styles are looked up, so it changes from 30 to 18 even
  // though nothing else is applied.
  EXPECT_EQ(text.FontSize(), 18);
  EXPECT_EQ(text.Owner().GetComponent<fl::TextEffect>(), nullptr);
}

// A style that cannot be applied logs its error; the text keeps its font and effects but
// already has its design size.
struct BrokenStyleCase {
  const char* name;
  TextType type;
  // When set, the record gets no FontSettings at all and fontFile plays no part.
  bool noFontAsset;
  std::string fontFile;
  std::string message;
};

class TextScriptErrorTest : public TextScriptTest, public ::testing::WithParamInterface<BrokenStyleCase> {};

TEST_P(TextScriptErrorTest, LogsTheErrorAndKeepsTheTextsOwnLook) {
  const BrokenStyleCase& c = GetParam();
  auto broken = std::make_shared<FontSettings>();
  broken->font = c.fontFile;
  // If this scale were applied, the size would be 3 x 20 = 60 instead of the 20 checked below.
  broken->fontScaleSize = 3.0f;
  // Find() returns a pointer to const. The records themselves were created non-const in SetUp(),
  // so casting that away to edit one is allowed.
  TextSettingsData::TextSettings* record = const_cast<TextSettingsData::TextSettings*>(data_->Find(c.type));
  record->fontSettings = c.noFontAsset ? nullptr : broken;
  // A font other than the default, so falling back to the default would be noticed.
  fl::Font own;
  fl::Text& text = MakeText(30);
  text.SetFont(&own);
  Style(text, 20, c.type);
  EXPECT_TRUE(log.Contains(c.message));
  // The style's error has to be the last entry, but other messages may come before it.
  EXPECT_EQ(log.Entries().back().message, c.message);
  EXPECT_EQ(log.Entries().back().level, fl::LogLevel::Error);
  EXPECT_EQ(text.FontSize(), 20);
  EXPECT_EQ(&text.Font(), &own);
  EXPECT_EQ(text.Owner().GetComponent<fl::TextEffect>(), nullptr);
}

// The first case stops at the missing asset. The other two have an asset but get no font from it,
// and so share the same wording apart from the style's name.
INSTANTIATE_TEST_SUITE_P(Table, TextScriptErrorTest,
                         ::testing::Values(BrokenStyleCase{"NoFontAsset", TextType::t2, true, "",
                                                           "textSettings t2 FontSettings null"},
                                           BrokenStyleCase{"NoFont", TextType::t3, false, "",
                                                           "textSettings t3 FontSettings Font null"},
                                           BrokenStyleCase{"FontFileMissing", TextType::b1, false,
                                                           "no-such-font.ttf",
                                                           "textSettings b1 FontSettings Font null"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
