/*
 * Drives the developer panel and the component that switches an object off in release builds
 * against a headless engine. The fixture clears the game's statics, installs a fresh save record
 * at level 7 and puts an input field and the panel on one scene object. Tests type into the field
 * or alter the record, call the panel, and read the outcome back from SA::SaveData and the
 * captured log. Because SA holds global state, the reset both before and after a test keeps its
 * record and settings from reaching the next one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "devtools/DevPanel.h"
#include "devtools/DisableOnRelease.h"
#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/InputField.h"
#include "tests/support/GameHarness.h"

using namespace StandardAssets;

namespace {

class DevPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::test::GameHarness::ResetStatics();
    SA::SaveData = std::make_unique<SaveData>();
    // No case below types 7, so a level still at 7 afterwards shows that the typed text was
    // refused.
    SA::SaveData->level = 7;
    fl::SceneObject& o = engine.CurrentScene().CreateObject("Dev");
    field = &o.AddComponent<fl::InputField>();
    panel = &o.AddComponent<DevPanel>();
    panel->ipf = field;
  }
  void TearDown() override { fl::test::GameHarness::ResetStatics(); }

  // The engine is built on a reference to the backend, so the backend must be declared first; it
  // is then also destroyed last.
  fl::HeadlessBackend backend;
  fl::Engine engine{backend};
  fl::LogCapture log;
  fl::InputField* field = nullptr;
  DevPanel* panel = nullptr;
};

struct LevelCase {
  std::string typed;
  std::optional<int> level;  // none: unchanged, with one message
};

// DevPanelTest already derives from testing::Test, so only the parameter interface is added here;
// TestWithParam would bring in a second Test base.
class ChangeLevelTest : public DevPanelTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(ChangeLevelTest, SetsTheSavedLevelOnlyForAWhole32BitNumber) {
  const LevelCase& c = GetParam();
  field->SetValue(c.typed);
  panel->Call();
  // A refused text such as "4x" has no level, so value_or gives the fixture's 7 and one error is
  // expected; "4" expects level 4 and no error.
  EXPECT_EQ(SA::SaveData->level, c.level.value_or(7));
  EXPECT_EQ(log.Count(fl::LogLevel::Error), c.level ? 0 : 1);
}

// Signs and surrounding spaces are accepted, negative levels too. The limits are tried on both
// sides at the top: 2147483647 is stored, 2147483648 is refused. The minimum is written as
// -2147483647 - 1 because 2147483648 by itself does not fit an int.
INSTANTIATE_TEST_SUITE_P(Typed, ChangeLevelTest,
                         ::testing::Values(LevelCase{"4", 4}, LevelCase{"-2", -2}, LevelCase{" +12 ", 12},
                                           LevelCase{"2147483647", 2147483647},
                                           LevelCase{"-2147483648", -2147483647 - 1},
                                           LevelCase{"", std::nullopt}, LevelCase{"abc", std::nullopt},
                                           LevelCase{"99999999999", std::nullopt},
                                           LevelCase{"2147483648", std::nullopt},
                                           LevelCase{"4x", std::nullopt}, LevelCase{"1 2", std::nullopt},
                                           LevelCase{"-", std::nullopt}, LevelCase{"0x10", std::nullopt}));

TEST_F(DevPanelTest, ResetReplacesTheRecordWithAFreshOne) {
  SA::SaveData->money = 55.5f;
  SA::SaveData->tapTutCompleted = true;
  SA::SaveData->enemyIndex = 40;
  panel->ResetData();
  ASSERT_NE(SA::SaveData, nullptr);
  EXPECT_EQ(*SA::SaveData, SaveData{});
  // The comparison with SaveData{} would follow a changed default; this line pins the fresh
  // enemyIndex to 1.
  EXPECT_EQ(SA::SaveData->enemyIndex, 1);
}

struct BuildCase {
  SettingsData::BuildType type;
  bool activeAfter;
};

class DisableOnReleaseTest : public DevPanelTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(DisableOnReleaseTest, OnlyDevelopmentBuildsKeepTheObject) {
  auto settings = std::make_shared<SettingsData>();
  settings->releaseSettings.buildType = GetParam().type;
  // The settings must be in place before the component is added: no frame is run, so the object's
  // active state is read straight after AddComponent.
  SA::Settings = settings;
  fl::SceneObject& o = engine.CurrentScene().CreateObject("DevOnly");
  o.AddComponent<DisableOnRelease>();
  EXPECT_EQ(o.ActiveSelf(), GetParam().activeAfter);
}

INSTANTIATE_TEST_SUITE_P(BuildTypes, DisableOnReleaseTest,
                         ::testing::Values(BuildCase{SettingsData::BuildType::release, false},
                                           BuildCase{SettingsData::BuildType::development, true}));

}  // namespace
