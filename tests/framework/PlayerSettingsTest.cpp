// The player's settings file, their effect on the volumes, haptics and the camera shake, the
// settings panel, and the pause while the window is out of focus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "combat/CameraShake.h"
#include "framework/FocusPause.h"
#include "framework/PanelManager.h"
#include "framework/PlayerSettings.h"
#include "framework/SA.h"
#include "framework/ScreenEffectsScaler.h"
#include "platform/audio/Audio.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/content/Storage.h"
#include "platform/content/StorageFaults.h"
#include "platform/core/Engine.h"
#include "platform/core/LogCapture.h"
#include "platform/core/SceneObject.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/services/Services.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "progression/GameManager.h"
#include "tests/platform/TempFolder.h"
#include "tests/support/GameHarness.h"

using StandardAssets::FocusPause;
using StandardAssets::PlayerSettings;
using StandardAssets::SA;
using Effects = StandardAssets::PlayerSettings::ScreenEffects;

namespace {

// Points the storage at a temporary folder and starts from default settings. PlayerSettings and
// fl::Storage keep process-wide state, so SetUp and TearDown both reset it: a test neither
// inherits settings from an earlier one nor leaves the storage pointing at its own folder.
class PlayerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fl::Storage::SetDataFolder(folder.Path());
    PlayerSettings::Reset();
  }
  void TearDown() override {
    // A test's fault object is a local of its body and is gone by now, so the pointer is dropped
    // before the storage is used again.
    fl::Storage::SetFaults(nullptr);
    PlayerSettings::Reset();
    fl::Storage::SetDataFolder({});
  }
  void Write(const std::string& text) { std::ofstream(folder / "settings.json") << text; }

  fl::test::TempFolder folder;
  fl::LogCapture log;
};

TEST_F(PlayerSettingsTest, AMissingFileGivesTheDefaultsSilently) {
  PlayerSettings::Load();
  EXPECT_EQ(PlayerSettings::Current(), PlayerSettings::Values{});
  EXPECT_EQ(PlayerSettings::Current().effectsVolume, 100);
  EXPECT_EQ(PlayerSettings::Current().musicVolume, 100);
  EXPECT_TRUE(PlayerSettings::Current().haptics);
  EXPECT_EQ(PlayerSettings::Current().screenEffects, Effects::full);
  EXPECT_EQ(log.Entries().size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json")) << "loading writes nothing";
}

TEST_F(PlayerSettingsTest, SavedValuesAreReadBackAfterARestart) {
  PlayerSettings::Set({35, 0, false, Effects::reduced});
  // Drops the values in memory, so what Load gives must come from the file that Set wrote. Reset
  // has to leave that file alone for this to hold.
  PlayerSettings::Reset();
  PlayerSettings::Load();
  EXPECT_EQ(PlayerSettings::Current(), (PlayerSettings::Values{35, 0, false, Effects::reduced}));
  EXPECT_EQ(log.Entries().size(), 0u);
  // Absent fields keep their defaults, unknown ones are ignored.
  Write(R"({"screenEffects": "off", "later": 3})");
  // The file is not merged into the current values: the volumes go back to 100 and haptics to
  // true, although 35, 0 and false were loaded just before.
  PlayerSettings::Load();
  EXPECT_EQ(PlayerSettings::Current(), (PlayerSettings::Values{100, 100, true, Effects::off}));
  EXPECT_EQ(log.Entries().size(), 0u);
}

// Text of a settings file and the two volumes, in percent, it should load as. The texts all turn
// haptics off, because the test checks that field too.
struct MigrationCase {
  const char* name;
  const char* text;
  int effects, music;
};

class PlayerSettingsMigrationTest : public PlayerSettingsTest,
                                    public ::testing::WithParamInterface<MigrationCase> {};

// Files from before the volumes hold the on/off sound switch; its value carries over, and the
// next save writes the volumes in its place.
TEST_P(PlayerSettingsMigrationTest, TheOldSoundSwitchBecomesTheVolumes) {
  Write(GetParam().text);
  PlayerSettings::Load();
  EXPECT_EQ(log.Entries().size(), 0u);
  EXPECT_EQ(PlayerSettings::Current().effectsVolume, GetParam().effects);
  EXPECT_EQ(PlayerSettings::Current().musicVolume, GetParam().music);
  EXPECT_FALSE(PlayerSettings::Current().haptics) << "the other fields are read as before";
  // Changing an unrelated setting saves the whole record, which is what removes the old switch.
  // Reset and Load then show that the volumes written to the file give the same result as the
  // first load.
  PlayerSettings::SetScreenEffects(Effects::off);
  const std::string saved = *fl::Storage::ReadText(folder / "settings.json");
  EXPECT_EQ(saved.find("\"sound\""), std::string::npos) << saved;
  PlayerSettings::Reset();
  PlayerSettings::Load();
  EXPECT_EQ(PlayerSettings::Current().effectsVolume, GetParam().effects);
  EXPECT_EQ(PlayerSettings::Current().musicVolume, GetParam().music);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayerSettingsMigrationTest,
    ::testing::Values(MigrationCase{"SoundOff", R"({"sound": false, "haptics": false})", 0, 0},
                      MigrationCase{"SoundOn", R"({"sound": true, "haptics": false})", 100, 100},
                      MigrationCase{"VolumesWinOverTheSwitch",
                                    R"({"sound": false, "effectsVolume": 40, "haptics": false})", 40, 0},
                      MigrationCase{"OutOfRangeIsClamped",
                                    R"({"effectsVolume": 250, "musicVolume": -3, "haptics": false})", 100, 0},
                      MigrationCase{"FractionsRound",
                                    R"({"effectsVolume": 49.6, "musicVolume": 0.4, "haptics": false})", 50,
                                    0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MalformedCase {
  const char* name;
  const char* text;
  const char* mentions;
};

class PlayerSettingsMalformedTest : public PlayerSettingsTest,
                                    public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(PlayerSettingsMalformedTest, GivesTheDefaultsWithOneWarning) {
  // These values all differ from the defaults, so a Load that failed and simply kept the current
  // ones would be noticed.
  PlayerSettings::Set({10, 20, false, Effects::off});
  Write(GetParam().text);
  log.Clear();
  PlayerSettings::Load();
  EXPECT_EQ(PlayerSettings::Current(), PlayerSettings::Values{});
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, fl::LogLevel::Warning);
  EXPECT_NE(log.Entries()[0].message.find("settings.json"), std::string::npos);
  EXPECT_NE(log.Entries()[0].message.find(GetParam().mentions), std::string::npos)
      << log.Entries()[0].message;
}

// Types are taken strictly: true is no volume and 0 is no haptics switch, though C++ would convert
// both. An empty file counts as broken JSON and gives a warning, while a missing file is silent.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerSettingsMalformedTest,
    ::testing::Values(MalformedCase{"NotJson", "{\"sound\": fals", "not valid JSON"},
                      MalformedCase{"Empty", "", "not valid JSON"},
                      MalformedCase{"NotAnObject", "[true, false]", "expected an object"},
                      MalformedCase{"SoundNotBool", R"({"sound": "off"})", "sound"},
                      MalformedCase{"VolumeNotNumber", R"({"musicVolume": "loud"})", "musicVolume"},
                      MalformedCase{"VolumeBool", R"({"effectsVolume": true})", "effectsVolume"},
                      MalformedCase{"HapticsNumber", R"({"haptics": 0})", "haptics"},
                      MalformedCase{"UnknownEffects", R"({"screenEffects": "half"})", "screenEffects"},
                      MalformedCase{"EffectsNotText", R"({"screenEffects": 1})", "screenEffects"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fails every rename of an atomic replace.
struct FailRename : fl::StorageFaults {
  // A value other than 0 makes the step fail; 0 lets it go ahead. The steps before the rename
  // therefore still succeed, and the save breaks when the new file should take the old one's
  // place.
  int Inject(fl::StorageStep step) override { return step == fl::StorageStep::Rename ? 28 : 0; }
};

// The first save goes through and gives the bytes to compare with; the fault is installed after
// it. The new content goes to a temporary file that is renamed over the target, so a failed rename
// must leave the earlier bytes alone and log one warning.
TEST_F(PlayerSettingsTest, SavingReplacesTheFileWholeAndAFailedSaveKeepsTheOldOne) {
  PlayerSettings::SetEffectsVolume(0);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.json"}) << "no temporary file is left";
  const std::string before = *fl::Storage::ReadText(folder / "settings.json");
  EXPECT_EQ(PlayerSettings::FromJson(before, nullptr), (PlayerSettings::Values{0, 100, true, Effects::full}));

  FailRename faults;
  fl::Storage::SetFaults(&faults);
  PlayerSettings::SetScreenEffects(Effects::off);
  EXPECT_EQ(*fl::Storage::ReadText(folder / "settings.json"), before);
  EXPECT_EQ(log.Count(fl::LogLevel::Warning), 1);
  // The change still holds for this run.
  EXPECT_EQ(PlayerSettings::Current().screenEffects, Effects::off);
}

// Each volume reaches its own group of the mixer at once, and only that group.
TEST_F(PlayerSettingsTest, TheVolumesSetTheMixersGroups) {
  using G = fl::AudioMixer::Group;
  fl::AudioMixer& mixer = fl::Audio::Mixer();
  PlayerSettings::SetEffectsVolume(50);
  // A group's volume is the square of the percentage: 50 gives 0.5 * 0.5 = 0.25, while 0 and 100
  // stay 0 and 1.
  EXPECT_FLOAT_EQ(mixer.GroupVolume(G::effects), 0.25f);
  EXPECT_FLOAT_EQ(mixer.GroupVolume(G::music), 1.0f);
  PlayerSettings::SetMusicVolume(0);
  EXPECT_FLOAT_EQ(mixer.GroupVolume(G::music), 0.0f);
  EXPECT_FLOAT_EQ(mixer.GroupVolume(G::effects), 0.25f);
  PlayerSettings::SetMusicVolume(140);
  EXPECT_EQ(PlayerSettings::Current().musicVolume, 100);
  EXPECT_FLOAT_EQ(mixer.GroupVolume(G::music), 1.0f);
  EXPECT_FALSE(mixer.Muted()) << "a volume never mutes the whole mixer";

  // What the mixer makes follows the group: a tone on the effects group, measured at 0 and 100 %,
  // with no music, gains or headroom left behind by earlier tests in this process.
  mixer.PlayMusic("", 0.0f);
  mixer.SetMasterVolume(1.0f);
  mixer.SetHeadroom(1.0f);
  mixer.SetGroupGain(G::effects, 1.0f);
  mixer.StopAll();
  std::vector<float> settle(2 * static_cast<size_t>(mixer.SampleRate()));
  mixer.Mix(settle.data(), mixer.SampleRate());  // a second of silence lets the limiter recover
  // Gives the largest absolute sample in 2048 frames of a constant 0.5 tone at the given effects
  // volume. StopAll removes the clip of the previous call, and one block is mixed under the new
  // volume before the tone starts. The clip's 4800 samples outlast the measured block.
  const auto peak = [&](int percent) {
    PlayerSettings::SetEffectsVolume(percent);
    std::vector<float> out(2 * 2048);
    mixer.StopAll();
    mixer.Mix(out.data(), 2048);
    mixer.Play(fl::AudioClip("tone", mixer.SampleRate(), std::vector<float>(4800, 0.5f)), {});
    mixer.Mix(out.data(), 2048);
    float p = 0.0f;
    for (float s : out) p = std::max(p, std::fabs(s));
    return p;
  };
  EXPECT_EQ(peak(0), 0.0f);
  EXPECT_NEAR(peak(100), 0.5f, 1e-4f);
}

TEST_F(PlayerSettingsTest, HapticsOffStopsEveryPulse) {
  auto device = std::make_unique<fl::RecordingHaptics>();
  // Taken before the move, since the object keeps its address when the services take over the
  // pointer. The reference must not be used after ResetToDefaults, which replaces the device.
  fl::RecordingHaptics& haptics = *device;
  fl::Services::SetHaptics(std::move(device));
  GameManager::canPlayHaptic = true;
  PlayerSettings::SetHaptics(false);
  SA::PlayHaptic(SA::HapticTypes::HeavyImpact);
  EXPECT_TRUE(haptics.pulses.empty());
  PlayerSettings::SetHaptics(true);
  // Set again so that the second call does not depend on what the first left in this flag; the
  // haptics setting is what differs.
  GameManager::canPlayHaptic = true;
  SA::PlayHaptic(SA::HapticTypes::HeavyImpact);
  EXPECT_EQ(haptics.pulses, std::vector<int>{6});
  fl::Services::ResetToDefaults();
  GameManager::canPlayHaptic = false;
}

struct ShakeCase {
  Effects effects;
  float factor;
  bool flashes;
};

class PlayerSettingsShakeTest : public PlayerSettingsTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(PlayerSettingsShakeTest, TheCameraShakeFollowsTheScreenEffectsSetting) {
  fl::HeadlessBackend backend;
  fl::Engine engine(backend);
  fl::SceneObject& cam = engine.CurrentScene().CreateObject("Main Camera");
  auto& shake = cam.AddComponent<CameraShake>();
  shake.playerHitShakeAmount = 0.2f;
  shake.enemyHitShakeAmount = 0.4f;
  auto& scaler = cam.AddComponent<StandardAssets::ScreenEffectsScaler>();
  engine.RunFrame();
  EXPECT_FLOAT_EQ(shake.playerHitShakeAmount, 0.2f);
  PlayerSettings::SetScreenEffects(GetParam().effects);
  // The scaler gets a frame to pick up the new setting. Reduced then gives 0.2 * 0.5 = 0.1 and 0.4
  // * 0.5 = 0.2.
  engine.RunFrame();
  EXPECT_FLOAT_EQ(scaler.AppliedFactor(), GetParam().factor);
  EXPECT_FLOAT_EQ(shake.playerHitShakeAmount, 0.2f * GetParam().factor);
  EXPECT_FLOAT_EQ(shake.enemyHitShakeAmount, 0.4f * GetParam().factor);
  EXPECT_EQ(PlayerSettings::FlashesAllowed(), GetParam().flashes);
  // Back to full restores the authored amounts, not a scaled copy of them.
  PlayerSettings::SetScreenEffects(Effects::full);
  // The off case is the telling one: both amounts are 0 by now, and no factor could bring 0.4 back
  // from that, so the authored amounts have to be held elsewhere.
  engine.RunFrame();
  EXPECT_FLOAT_EQ(shake.enemyHitShakeAmount, 0.4f);
}

// Flashes are allowed at full alone: reduced halves the shake but already forbids them.
INSTANTIATE_TEST_SUITE_P(Table, PlayerSettingsShakeTest,
                         ::testing::Values(ShakeCase{Effects::full, 1.0f, true},
                                           ShakeCase{Effects::reduced, 0.5f, false},
                                           ShakeCase{Effects::off, 0.0f, false}));

TEST_F(PlayerSettingsTest, LosingFocusStopsTheGameClockAndMutesUntilFocusReturns) {
  fl::HeadlessBackend backend(0.125);
  fl::Engine engine(backend);
  // A scale other than 1, so that restoring the earlier value can be told from resetting to normal
  // speed.
  engine.GetClock().SetTimeScale(0.5f);
  auto& pause = engine.CurrentScene().CreateObject("Focus Pause").AddComponent<FocusPause>();
  engine.RunFrame();
  const double time = engine.GetClock().Time();
  backend.SetFocused(false);
  engine.RunFrame();  // the pause begins in this frame's update
  EXPECT_TRUE(FocusPause::IsPaused());
  EXPECT_TRUE(fl::Audio::Mixer().Muted());
  const double pausedAt = engine.GetClock().Time();
  // The clock moves on once more in the frame that begins the pause, so the frozen time is taken
  // after that frame, not before the focus is lost.
  EXPECT_GT(pausedAt, time);
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_EQ(engine.GetClock().Time(), pausedAt) << "no game time passes";
  EXPECT_EQ(engine.GetClock().TimeScale(), 0.0f);

  // A volume changed during the pause does not end the mute; its value holds after it.
  PlayerSettings::SetEffectsVolume(0);
  // The pause mutes the whole mixer and the setting changes one group, so neither undoes the
  // other.
  EXPECT_TRUE(fl::Audio::Mixer().Muted());
  backend.SetFocused(true);
  engine.RunFrame();
  EXPECT_FALSE(FocusPause::IsPaused());
  EXPECT_EQ(engine.GetClock().TimeScale(), 0.5f) << "the time scale from before the pause";
  EXPECT_FALSE(fl::Audio::Mixer().Muted());
  EXPECT_EQ(fl::Audio::Mixer().GroupVolume(fl::AudioMixer::Group::effects), 0.0f);

  // Removing the component in a pause does not leave the game paused.
  backend.SetFocused(false);
  engine.RunFrame();
  ASSERT_TRUE(FocusPause::IsPaused());
  engine.CurrentScene().Destroy(pause.Owner());
  engine.RunFrame();
  // The window is still out of focus, so it is the removal of the component that gives back the
  // sound and the time scale. The pause reference is dead from here on.
  EXPECT_FALSE(FocusPause::IsPaused());
  EXPECT_FALSE(fl::Audio::Mixer().Muted());
  EXPECT_EQ(engine.GetClock().TimeScale(), 0.5f);
}

// The settings panel through the real game: reached from the menu, each control steps its
// setting, saves it and shows the new value.
TEST(ScenePlayerSettings, TheSettingsPanelFromTheMenuChangesSavesAndShowsEachSetting) {
  fl::test::GameHarness game;
  ASSERT_TRUE(game.RunUntil([&] { return game.InScene(1) && game.CurrentScene().Find("Menu Panel"); }, 600));
  game.RunFrames(30);
  // Taps the centre of the named object's rectangle on screen, as a player would, then runs ten
  // frames for the tap to take effect.
  const auto tap = [&](const char* name) {
    fl::SceneObject* o = game.CurrentScene().Find(name);
    ASSERT_NE(o, nullptr) << name;
    const fl::Rect r = o->GetComponent<fl::UiRect>()->ScreenRect();
    game.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    game.RunFrames(10);
  };
  const auto label = [&](const char* name) {
    return game.CurrentScene().Find(name)->GetComponentInChildren<fl::Text>()->String();
  };
  tap("Settings Button");
  ASSERT_NE(game.CurrentScene().Find("Settings Panel"), nullptr);
  EXPECT_EQ(label("Effects Volume Toggle"), "EFFECTS: 100%");
  EXPECT_EQ(label("Music Volume Toggle"), "MUSIC: 100%");
  EXPECT_EQ(label("Haptics Toggle"), "VIBRATION: ON");
  EXPECT_EQ(label("Screen Effects Toggle"), "SCREEN EFFECTS: FULL");

  tap("Effects Volume Toggle");
  EXPECT_EQ(label("Effects Volume Toggle"), "EFFECTS: 75%");
  EXPECT_FLOAT_EQ(fl::Audio::Mixer().GroupVolume(fl::AudioMixer::Group::effects), 0.5625f);
  // Each tap takes off 25: 100, 75, 50, 25, 0.
  for (int i = 0; i < 4; ++i) tap("Music Volume Toggle");
  EXPECT_EQ(label("Music Volume Toggle"), "MUSIC: 0%");
  EXPECT_EQ(fl::Audio::Mixer().GroupVolume(fl::AudioMixer::Group::music), 0.0f);
  tap("Music Volume Toggle");
  EXPECT_EQ(label("Music Volume Toggle"), "MUSIC: 100%") << "from 0 back to the top";
  // One more step leaves music at 75, so the saved value checked below differs from the default.
  tap("Music Volume Toggle");
  tap("Haptics Toggle");
  EXPECT_EQ(label("Haptics Toggle"), "VIBRATION: OFF");
  tap("Screen Effects Toggle");
  EXPECT_EQ(label("Screen Effects Toggle"), "SCREEN EFFECTS: REDUCED");
  auto* scaler = game.CurrentScene().FindComponent<StandardAssets::ScreenEffectsScaler>();
  ASSERT_NE(scaler, nullptr) << "the main camera's shake follows the setting";
  EXPECT_FLOAT_EQ(scaler->AppliedFactor(), 0.5f);
  // Parsed straight from the file instead of asking PlayerSettings, whose values in memory would
  // be right even if nothing had been saved.
  const auto saved =
      PlayerSettings::FromJson(*fl::Storage::ReadText(game.DataFolder() / "settings.json"), nullptr);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, (PlayerSettings::Values{75, 75, false, Effects::reduced}));

  tap("Settings Back Button");
  EXPECT_NE(game.CurrentScene().Find("Menu Panel"), nullptr);
  EXPECT_EQ(game.CurrentScene().Find("Settings Panel"), nullptr);
  // No fixture cleans up here, so the changed settings are dropped for the tests that follow in
  // this process.
  PlayerSettings::Reset();
}

}  // namespace
