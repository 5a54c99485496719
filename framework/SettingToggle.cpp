/*
 * Steps one player setting per press and shows its value as text and colour. Next reads the
 * current value from PlayerSettings, writes the following one back through a setter and then calls
 * Refresh, which rebuilds the label through ValueText and blends the image colour. The control
 * keeps no copy of the value, so PlayerSettings remains the one source for both the step and the
 * display.
 */
#include "framework/SettingToggle.h"

#include "framework/PlayerSettings.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace StandardAssets {

std::optional<SettingToggle::Setting> SettingToggle::SettingFromName(std::string_view name) {
  // The index found becomes the enumerator, so kSettingNames must stay in the order of the Setting
  // values. The match is exact, including case.
  for (std::size_t i = 0; i < kSettingNames.size(); ++i)
    if (kSettingNames[i] == name) return static_cast<Setting>(i);
  return std::nullopt;
}

void SettingToggle::Next() {
  const PlayerSettings::Values& v = PlayerSettings::Current();
  // The next lower step, wrapping from 0 to the top.
  const auto nextVolume = [](int percent) {
    // Taking one off before the whole-number division makes an exact step move down: 75 gives 74 /
    // 25 * 25 = 50. A value between steps drops to the step below, so 60 gives 50.
    return percent <= 0 ? PlayerSettings::kMaxVolume : (percent - 1) / kVolumeStep * kVolumeStep;
  };
  switch (setting) {
    case Setting::effectsVolume:
      PlayerSettings::SetEffectsVolume(nextVolume(v.effectsVolume));
      break;
    case Setting::musicVolume:
      PlayerSettings::SetMusicVolume(nextVolume(v.musicVolume));
      break;
    case Setting::haptics:
      PlayerSettings::SetHaptics(!v.haptics);
      break;
    case Setting::holdToStrike:
      PlayerSettings::SetHoldToStrike(!v.holdToStrike);
      break;
    case Setting::screenEffects: {
      using E = PlayerSettings::ScreenEffects;
      const E next = v.screenEffects == E::full      ? E::reduced
                     : v.screenEffects == E::reduced ? E::off
                                                     : E::full;
      PlayerSettings::SetScreenEffects(next);
      break;
    }
  }
  // Refresh reads PlayerSettings again, so it has to come after the setter.
  Refresh();
}

std::string SettingToggle::ValueText() const {
  const PlayerSettings::Values& v = PlayerSettings::Current();
  switch (setting) {
    case Setting::effectsVolume:
      return std::to_string(v.effectsVolume) + "%";
    case Setting::musicVolume:
      return std::to_string(v.musicVolume) + "%";
    case Setting::haptics:
      return v.haptics ? "ON" : "OFF";
    case Setting::holdToStrike:
      return v.holdToStrike ? "ON" : "OFF";
    case Setting::screenEffects:
      switch (v.screenEffects) {
        case PlayerSettings::ScreenEffects::full:
          return "FULL";
        case PlayerSettings::ScreenEffects::reduced:
          return "REDUCED";
        default:
          return "OFF";
      }
  }
  return {};
}

void SettingToggle::Refresh() {
  const PlayerSettings::Values& v = PlayerSettings::Current();
  float on = 0.0f;
  switch (setting) {
    case Setting::effectsVolume:
      // Both sides are cast because whole-number division would give 0 for every volume below the
      // maximum.
      on = static_cast<float>(v.effectsVolume) / static_cast<float>(PlayerSettings::kMaxVolume);
      break;
    case Setting::musicVolume:
      on = static_cast<float>(v.musicVolume) / static_cast<float>(PlayerSettings::kMaxVolume);
      break;
    case Setting::haptics:
      on = v.haptics ? 1.0f : 0.0f;
      break;
    case Setting::holdToStrike:
      on = v.holdToStrike ? 1.0f : 0.0f;
      break;
    case Setting::screenEffects:
      on = PlayerSettings::ShakeFactor();
      break;
  }
  if (label) label->SetString(caption.empty() ? ValueText() : caption + ": " + ValueText());
  // `on` is the blend weight: 0 gives offColor, 1 gives onColor, and 0.75 lies three quarters of
  // the way towards onColor.
  if (image) image->SetColor(offColor + (onColor - offColor) * on);
}

void SettingToggle::OnEnable() { Refresh(); }

}  // namespace StandardAssets
