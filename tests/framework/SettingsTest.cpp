/*
 * Writes small JSON assets into a temporary content folder, loads them through
 * SA::Hide::LoadSettings and checks what ends up in the statics SA::Settings and
 * SA::TextSettingsData. A settings asset may name a second asset with text styles, so the tests
 * run from no asset at all, through good and faulty settings, to good and faulty styles. Those
 * statics and the two folder settings outlive a test, which is why the fixture clears them on both
 * sides. A log capture has to exist before the load, because the number of warnings is part of
 * what is checked. The last test reads the packaged assets instead of the temporary ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "framework/TextSettingsData.h"
#include "platform/content/Resources.h"
#include "platform/content/Storage.h"
#include "platform/core/LogCapture.h"
#include "tests/platform/TempFolder.h"

namespace StandardAssets {
namespace {

namespace fs = std::filesystem;

// Each test reads assets from its own content folder and leaves the statics empty.
class SettingsTest : public testing::Test {
 protected:
  // Resets before the folders are set, so a value left by code outside this fixture cannot pass
  // for a loaded one.
  void SetUp() override {
    Reset();
    fl::Resources::SetContentFolder(content.Path());
    fl::Storage::SetDataFolder(data.Path());
  }
  // Runs while content and data still exist, so the global folder settings stop naming them before
  // the members are destroyed.
  void TearDown() override {
    fl::Resources::SetContentFolder({});
    fl::Storage::SetDataFolder({});
    Reset();
  }
  static void Reset() {
    SA::Settings.reset();
    SA::SaveData.reset();
    SA::TextSettingsData.reset();
  }
  // Takes the asset name without ".json"; a name such as "Styles/Main" needs its subfolder made
  // first, as the text-style test does. A failed ASSERT_TRUE here leaves this helper but not the
  // calling test, which goes on with the failure recorded.
  void Write(const std::string& name, std::string_view text) {
    ASSERT_TRUE(fl::Storage::AtomicReplace(content.Path() / (name + ".json"), text));
  }

  fl::test::TempFolder content;
  fl::test::TempFolder data;
};

// Shared by the missing-asset and malformed-asset tests, so both must end in the same state. A
// default changed in SettingsData has to be changed here too. The checks are EXPECT, so one run
// reports every field that differs.
void ExpectDefaults(const SettingsData& s) {
  EXPECT_EQ(s.releaseSettings.buildType, SettingsData::BuildType::development);
  EXPECT_EQ(s.releaseSettings.privacyPolicyURL, "");
  EXPECT_TRUE(s.loadSettings.loadSaveData);
  EXPECT_EQ(s.loadSettings.loadingType, SettingsData::LoadingType::directly);
  EXPECT_EQ(s.loadSettings.loadingStyle, SettingsData::LoadingStyle::black);
  EXPECT_EQ(s.loadSettings.loadingColor, fl::Color(0, 0, 0, 1));
  EXPECT_TRUE(s.otherSettings.haptics);
  EXPECT_FLOAT_EQ(s.otherSettings.fadeTime, 0.375f);
  EXPECT_FLOAT_EQ(s.otherSettings.timeDistance, 0.5f);
  EXPECT_FLOAT_EQ(s.otherSettings.imageFadeInTime, 0.25f);
  EXPECT_FALSE(s.uiSettings.textStyles);
  EXPECT_EQ(s.uiSettings.levelText, "LEVEL");
  EXPECT_FALSE(s.uiSettings.includeCurrentLevel);
  EXPECT_EQ(s.uiSettings.levelCompletedText, "COMPLETED!");
  EXPECT_EQ(s.uiSettings.levelFailedText, "FAILED!");
}

// A missing settings asset is a normal case and not a fault: the settings object is still created,
// and nothing at all is logged.
TEST_F(SettingsTest, MissingAssetGivesTheDefaultsSilently) {
  fl::LogCapture log;
  SA::Hide::LoadSettings();
  ASSERT_TRUE(SA::Settings);
  ExpectDefaults(*SA::Settings);
  EXPECT_FALSE(SA::TextSettingsData);
  EXPECT_TRUE(log.Entries().empty());
}

// Pins the number behind some values and the spelling of some names. Lookup by name is
// case-sensitive: "Async" gives nullopt although "async" is a valid loading type.
TEST_F(SettingsTest, EnumerationValuesAndNames) {
  EXPECT_EQ(static_cast<int>(SettingsData::BuildType::release), 0);
  EXPECT_EQ(static_cast<int>(SettingsData::LoadingType::async), 1);
  EXPECT_EQ(static_cast<int>(SettingsData::LoadingStyle::loadingScreen), 1);
  EXPECT_EQ(SettingsData::NameOf(SettingsData::LoadingStyle::loadingScreen), "loadingScreen");
  EXPECT_EQ(SettingsData::BuildTypeFromName("release"), SettingsData::BuildType::release);
  EXPECT_EQ(SettingsData::LoadingTypeFromName("Async"), std::nullopt);
  EXPECT_EQ(NameOf(TextType::b1), "b1");
  EXPECT_EQ(TextTypeFromName("t3"), TextType::t3);
}

// Every value written here differs from its default, so a field the loader skipped would show up.
// timeDistance is written as the integer 2 and must still be read as the float 2.0. No text styles
// are named, so that static stays empty without a warning.
TEST_F(SettingsTest, AuthoredValuesAreRead) {
  Write("SettingsData", R"({
    "releaseSettings": {"buildType": "release", "privacyPolicyURL": "https://example.org/p"},
    "loadSettings": {"loadSaveData": false, "loadingType": "async", "loadingStyle": "loadingScreen",
                     "loadingColor": [0.1, 0.2, 0.3, 0.5]},
    "otherSettings": {"haptics": false, "fadeTime": 1.5, "timeDistance": 2, "imageFadeInTime": 0.1},
    "uiSettings": {"levelText": "STAGE", "includeCurrentLevel": true, "levelCompletedText": "WON",
                   "levelFailedText": "LOST"}
  })");
  fl::LogCapture log;
  SA::Hide::LoadSettings();
  ASSERT_TRUE(SA::Settings);
  const SettingsData& s = *SA::Settings;
  EXPECT_EQ(s.releaseSettings.buildType, SettingsData::BuildType::release);
  EXPECT_EQ(s.releaseSettings.privacyPolicyURL, "https://example.org/p");
  EXPECT_FALSE(s.loadSettings.loadSaveData);
  EXPECT_EQ(s.loadSettings.loadingType, SettingsData::LoadingType::async);
  EXPECT_EQ(s.loadSettings.loadingStyle, SettingsData::LoadingStyle::loadingScreen);
  EXPECT_EQ(s.loadSettings.loadingColor, fl::Color(0.1f, 0.2f, 0.3f, 0.5f));
  EXPECT_FALSE(s.otherSettings.haptics);
  EXPECT_FLOAT_EQ(s.otherSettings.fadeTime, 1.5f);
  EXPECT_FLOAT_EQ(s.otherSettings.timeDistance, 2.0f);
  EXPECT_FLOAT_EQ(s.otherSettings.imageFadeInTime, 0.1f);
  EXPECT_EQ(s.uiSettings.levelText, "STAGE");
  EXPECT_TRUE(s.uiSettings.includeCurrentLevel);
  EXPECT_EQ(s.uiSettings.levelCompletedText, "WON");
  EXPECT_EQ(s.uiSettings.levelFailedText, "LOST");
  EXPECT_FALSE(SA::TextSettingsData);
  EXPECT_TRUE(log.Entries().empty());
}

// A malformed settings asset and the field its warning must name.
struct MalformedCase {
  const char* name;
  const char* json;
  const char* field;  // "" when the fault is in the whole file
};
// GoogleTest finds this overload through the namespace of its argument and prints the case name in
// place of the raw bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedSettings : public SettingsTest, public testing::WithParamInterface<MalformedCase> {};

// One bad field throws away the whole asset. In FloatAsText the fadeTime is wrong but levelText
// "X" is valid, and ExpectDefaults still wants "LEVEL".
TEST_P(MalformedSettings, GiveTheDefaultsAndOneWarningNamingFileAndField) {
  Write("SettingsData", GetParam().json);
  fl::LogCapture log;
  SA::Hide::LoadSettings();
  ASSERT_TRUE(SA::Settings);
  ExpectDefaults(*SA::Settings);
  EXPECT_FALSE(SA::TextSettingsData);
  // Has to be an ASSERT, since the next line takes the first entry.
  ASSERT_EQ(log.Entries().size(), 1u);
  const fl::LogEntry& entry = log.Entries()[0];
  EXPECT_EQ(entry.level, fl::LogLevel::Warning);
  // A search backwards from position 0 can match at index 0 alone, so this tests for the prefix.
  EXPECT_EQ(entry.message.rfind("SA: ", 0), 0u) << entry.message;
  EXPECT_NE(entry.message.find("SettingsData.json"), std::string::npos) << entry.message;
  // For the cases with an empty field, find returns 0 and the check passes whatever the message
  // says.
  EXPECT_NE(entry.message.find(GetParam().field), std::string::npos) << entry.message;
}

// Covers text that does not parse, a wrong root type and wrong field types. Types are not
// converted: 0 is not accepted for a boolean, nor for an enumeration, which is read by name. The
// case names become part of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSettings,
    testing::Values(
        MalformedCase{"BadJson", R"({"loadSettings": {"loadSaveData": false,)", ""},
        MalformedCase{"NotAnObject", R"([1, 2, 3])", ""},
        MalformedCase{"FloatAsText",
                      R"({"otherSettings": {"fadeTime": "slow"}, "uiSettings": {"levelText": "X"}})",
                      "otherSettings.fadeTime"},
        MalformedCase{"BoolAsNumber", R"({"loadSettings": {"loadSaveData": 0}})",
                      "loadSettings.loadSaveData"},
        MalformedCase{"UnknownEnumName", R"({"loadSettings": {"loadingType": "later"}})",
                      "loadSettings.loadingType"},
        MalformedCase{"EnumAsNumber", R"({"releaseSettings": {"buildType": 0}})",
                      "releaseSettings.buildType"},
        MalformedCase{"ShortColour", R"({"loadSettings": {"loadingColor": [0, 0]}})",
                      "loadSettings.loadingColor"},
        MalformedCase{"RecordNotAnObject", R"({"uiSettings": "LEVEL"})", "uiSettings"},
        MalformedCase{"TextAsNumber", R"({"uiSettings": {"levelText": 5}})", "uiSettings.levelText"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Follows the reference from the settings to the style asset, and inside it from a text type to an
// entry of the "fonts" list by that entry's name.
TEST_F(SettingsTest, TextStylesAreLoadedFromTheNamedAsset) {
  Write("SettingsData", R"({"uiSettings": {"textStyles": "Styles/Main"}})");
  fs::create_directories(content.Path() / "Styles");
  Write("Styles/Main", R"({
    "fonts": [{"name": "big", "font": "ui.ttf", "fontScaleSize": 1.25}],
    "t1": {"fontSettings": "big", "outline": true, "outlineEffectDistance": [3, 4],
           "outlineEffectColor": [1, 0, 0], "shadow": true, "shadowEffectDistance": [0, -7],
           "shadowEffectColor": [0, 0, 1, 0.5]},
    "t2": {"fontSettings": "big"}
  })");
  fl::LogCapture log;
  SA::Hide::LoadSettings();
  ASSERT_TRUE(SA::TextSettingsData);
  // Compares pointers: the static and the field in the settings must share one object, not hold
  // equal copies.
  EXPECT_EQ(SA::TextSettingsData, SA::Settings->uiSettings.textStyles);
  const auto& t = *SA::TextSettingsData;
  ASSERT_TRUE(t.t1.fontSettings);
  EXPECT_EQ(t.t1.fontSettings->font, "ui.ttf");
  EXPECT_FLOAT_EQ(t.t1.fontSettings->fontScaleSize, 1.25f);
  EXPECT_EQ(t.t1.fontSettings, t.t2.fontSettings);  // one font asset, shared
  EXPECT_TRUE(t.t1.outline);
  EXPECT_EQ(t.t1.outlineEffectDistance, fl::Vec2(3, 4));
  // A colour of three numbers gets alpha 1, while the shadow colour below gives four and keeps its
  // 0.5.
  EXPECT_EQ(t.t1.outlineEffectColor, fl::Color(1, 0, 0, 1));
  EXPECT_TRUE(t.t1.shadow);
  EXPECT_EQ(t.t1.shadowEffectDistance, fl::Vec2(0, -7));
  EXPECT_EQ(t.t1.shadowEffectColor, fl::Color(0, 0, 1, 0.5f));
  // Fields and records left out keep the record defaults.
  EXPECT_FALSE(t.t2.outline);
  EXPECT_EQ(t.t2.outlineEffectDistance, fl::Vec2(2, 2));
  EXPECT_EQ(t.t2.shadowEffectDistance, fl::Vec2(0, -5));
  EXPECT_EQ(t.t2.shadowEffectColor, fl::Color(0, 0, 0, 1));
  EXPECT_FALSE(t.b1.fontSettings);
  EXPECT_EQ(t.Find(TextType::none), nullptr);
  // Find must return the address of the record inside the asset, not of a copy; for TextType::none
  // it returns null.
  EXPECT_EQ(t.Find(TextType::b1), &t.b1);
  EXPECT_TRUE(log.Entries().empty());
}

// A broken text-style asset: the settings themselves still stand.
struct BrokenStylesCase {
  const char* name;
  const char* json;  // nullptr: the asset is missing
  const char* mention;
};
void PrintTo(const BrokenStylesCase& c, std::ostream* os) { *os << c.name; }

class BrokenTextStyles : public SettingsTest, public testing::WithParamInterface<BrokenStylesCase> {};

// A fault in the styles costs the styles alone. levelText "STAGE" survives, unlike in the
// malformed settings cases, where everything falls back to the defaults.
TEST_P(BrokenTextStyles, LeaveNoStylesAndOneWarning) {
  Write("SettingsData", R"({"uiSettings": {"textStyles": "TextStyles", "levelText": "STAGE"}})");
  // With a null json no file is written, so the settings name an asset that does not exist.
  if (GetParam().json) Write("TextStyles", GetParam().json);
  fl::LogCapture log;
  SA::Hide::LoadSettings();
  ASSERT_TRUE(SA::Settings);
  EXPECT_EQ(SA::Settings->uiSettings.levelText, "STAGE");
  EXPECT_FALSE(SA::Settings->uiSettings.textStyles);
  EXPECT_FALSE(SA::TextSettingsData);
  ASSERT_EQ(log.Count(fl::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("TextStyles")) << log.Entries()[0].message;
  EXPECT_TRUE(log.Contains(GetParam().mention)) << log.Entries()[0].message;
}

// Each mention is a piece of text the warning must contain. Faults inside a list are named by
// index, as in fonts[0].name, and a style that refers to a font missing from the list is reported
// at the style's own field.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenTextStyles,
    testing::Values(BrokenStylesCase{"Missing", nullptr, "not found"},
                    BrokenStylesCase{"ThreeFloatDistance", R"({"t3": {"shadowEffectDistance": [0, -5, 1]}})",
                                     "t3.shadowEffectDistance"},
                    BrokenStylesCase{"UnknownFont", R"({"t1": {"fontSettings": "nope"}})", "t1.fontSettings"},
                    BrokenStylesCase{"FontWithoutName", R"({"fonts": [{"font": "ui.ttf"}]})",
                                     "fonts[0].name"},
                    BrokenStylesCase{"ScaleAsText", R"({"fonts": [{"name": "a", "fontScaleSize": "big"}]})",
                                     "fonts[0].fontScaleSize"}),
    [](const testing::TestParamInfo<BrokenStylesCase>& info) { return std::string(info.param.name); });

// Drops the temporary content folder set by SetUp, so the packaged assets are read, while the data
// folder stays temporary. Load also fills SA::SaveData, which LoadSettings is not asked for
// elsewhere here. Most checks are bounds and not exact values, so the assets can be retuned
// without touching this test.
TEST_F(SettingsTest, PackagedAssetsLoadWithoutWarnings) {
  fl::Resources::SetContentFolder({});
  fl::LogCapture log;
  SA::Hide::Load();
  EXPECT_TRUE(log.Entries().empty());
  ASSERT_TRUE(SA::Settings);
  ASSERT_TRUE(SA::SaveData);
  EXPECT_TRUE(SA::Settings->loadSettings.loadSaveData);
  EXPECT_GT(SA::Settings->otherSettings.fadeTime, 0.0f);
  EXPECT_FALSE(SA::Settings->uiSettings.levelText.empty());
  ASSERT_TRUE(SA::TextSettingsData);
  // The list is written by hand, so a text type added to the enumeration is not covered until it
  // is added here.
  for (TextType type : {TextType::t1, TextType::t2, TextType::t3, TextType::t4, TextType::b1}) {
    const auto* style = SA::TextSettingsData->Find(type);
    ASSERT_TRUE(style) << NameOf(type);
    ASSERT_TRUE(style->fontSettings) << NameOf(type);
    EXPECT_FALSE(style->fontSettings->font.empty()) << NameOf(type);
    EXPECT_GT(style->fontSettings->fontScaleSize, 0.0f) << NameOf(type);
  }
}

}  // namespace
}  // namespace StandardAssets
