#pragma once
// A settings panel control: each press steps one player setting to its next value, and the
// control's label and colour show the value now.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace fl {
class Image;
class Text;
}  // namespace fl

namespace StandardAssets {

class SettingToggle : public fl::Component {
 public:
  enum class Setting { effectsVolume = 0, musicVolume = 1, haptics = 2, screenEffects = 3, holdToStrike = 4 };
  static constexpr std::array<std::string_view, 5> kSettingNames{"effectsVolume", "musicVolume", "haptics",
                                                                 "screenEffects", "holdToStrike"};
  // A volume control steps down by this many percent, from 0 back to 100.
  static constexpr int kVolumeStep = 25;
  static std::optional<Setting> SettingFromName(std::string_view name);

  Setting setting = Setting::effectsVolume;
  // The label's text before the value, e.g. "EFFECTS".
  std::string caption;
  fl::Text* label = nullptr;
  fl::Image* image = nullptr;
  fl::Color onColor{0.25f, 0.65f, 0.35f, 1.0f};
  fl::Color offColor{0.35f, 0.35f, 0.38f, 1.0f};

  // Steps the setting on: a volume 100, 75, 50, 25, 0 and back to 100; on and off in turn;
  // full, reduced, off and back to full.
  void Next();
  // Shows the current value: "EFFECTS: 75%".
  void Refresh();
  // The value's name as the label shows it.
  std::string ValueText() const;

  void OnEnable() override;
};

}  // namespace StandardAssets
