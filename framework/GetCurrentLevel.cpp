/*
 * Builds a level caption from the saved level and the settings' words, and writes it into the text
 * element once, at start.
 */
#include "framework/GetCurrentLevel.h"

#include "framework/SA.h"
#include "framework/SaveData.h"
#include "framework/SettingsData.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Text.h"

namespace StandardAssets {

std::string GetCurrentLevel::Caption(TextType type) {
  // The default words stand in while no settings are loaded.
  const SettingsData::UISettings defaults;
  const SettingsData::UISettings& words = SA::Settings ? SA::Settings->uiSettings : defaults;
  const long long level = SA::GetLevel();
  // Computed in 64 bits so the top level shows its successor instead of overflowing.
  const std::string next = std::to_string(level + 1);
  // With a saved level of 4, the level and levelFailed captions show 5, while levelCompleted shows
  // 4.
  switch (type) {
    case TextType::level:
      return words.levelText + " " + next;
    case TextType::levelCompleted:
      return words.levelText + " " + std::to_string(level) + " " + words.levelCompletedText;
    case TextType::levelFailed:
      return words.levelText + " " + next + " " + words.levelFailedText;
  }
  return {};
}

void GetCurrentLevel::OnStart() {
  text = Owner().GetComponent<fl::Text>();
  if (text) text->SetString(Caption(textType));
}

}  // namespace StandardAssets
