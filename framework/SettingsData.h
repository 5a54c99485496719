#pragma once
// The framework's authored settings: release, loading, fade and interface values.
#include <array>
#include <cstddef>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"

namespace StandardAssets {

class TextSettingsData;

class SettingsData {
 public:
  enum class BuildType { release = 0, development = 1 };
  static constexpr std::array<std::string_view, 2> BuildTypeNames{"release", "development"};

  enum class LoadingType { directly = 0, async = 1 };
  static constexpr std::array<std::string_view, 2> LoadingTypeNames{"directly", "async"};

  enum class LoadingStyle { black = 0, loadingScreen = 1 };
  static constexpr std::array<std::string_view, 2> LoadingStyleNames{"black", "loadingScreen"};

  // Which kind of build this is, and the privacy-policy texts.
  class ReleaseSettings {
   public:
    BuildType buildType = BuildType::development;
    std::string privacyPolicyTitle;
    std::string privacyPolicyURL;
    std::string privacyPolicyDescription;
  };

  // Whether the save file is used, and how the first scene moves on to the game scene.
  class LoadSettings {
   public:
    bool loadSaveData = true;
    LoadingType loadingType = LoadingType::directly;
    LoadingStyle loadingStyle = LoadingStyle::black;
    fl::Color loadingColor{0.0f, 0.0f, 0.0f, 1.0f};
  };

  // Fade and animation times and the haptics switch.
  class OtherSettings {
   public:
    bool haptics = true;
    float fadeTime = 0.375f;
    float timeDistance = 0.5f;
    float imageFadeInTime = 0.25f;
  };

  // The text styles and the words of the level captions.
  class UISettings {
   public:
    std::shared_ptr<TextSettingsData> textStyles;
    std::string levelText = "LEVEL";
    bool includeCurrentLevel = false;
    std::string levelCompletedText = "COMPLETED!";
    std::string levelFailedText = "FAILED!";
  };

  // The four records, all made with their defaults.
  ReleaseSettings releaseSettings;
  LoadSettings loadSettings;
  OtherSettings otherSettings;
  UISettings uiSettings;

  // The development switch of the command line (--dev): while on, every settings record
  // loaded says `development` whatever the asset says. Off at the start of a run.
  static void SetDevelopmentSwitch(bool on);
  static bool DevelopmentSwitch();

  static std::string_view NameOf(BuildType value);
  static std::string_view NameOf(LoadingType value);
  static std::string_view NameOf(LoadingStyle value);
  static std::optional<BuildType> BuildTypeFromName(std::string_view name);
  static std::optional<LoadingType> LoadingTypeFromName(std::string_view name);
  static std::optional<LoadingStyle> LoadingStyleFromName(std::string_view name);

  // Reads content/<resourceName>.json. A missing file gives nullptr and no warning; a
  // malformed one gives nullptr and a warning naming the file and the field. When the
  // settings read well but the text-style asset they name does not, the settings come
  // back with no text styles and the warning names that asset.
  static std::shared_ptr<SettingsData> LoadFromContent(std::string_view resourceName, std::string* warning);
  // Builds the settings from parsed content; `file` names the source in the warning.
  // Enumerations are written as their names, colours as [r, g, b, a], and
  // uiSettings.textStyles as the resource name of a text-style asset ("" or absent: none).
  static std::shared_ptr<SettingsData> FromJson(const nlohmann::json& json, std::string file,
                                                std::string* warning);
};

}  // namespace StandardAssets
