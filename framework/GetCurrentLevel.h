#pragma once
// A text element that shows the level caption: "LEVEL" and the number, optionally followed
// by the completed or failed word.
#include <string>

#include "platform/core/Component.h"

namespace fl {
class Text;
}

namespace StandardAssets {

class GetCurrentLevel : public fl::Component {
 public:
  enum class TextType { level = 0, levelCompleted = 1, levelFailed = 2 };

  TextType textType = TextType::level;
  // The text element on the same object, taken before the first frame.
  fl::Text* text = nullptr;

  GetCurrentLevel() = default;
  explicit GetCurrentLevel(TextType type) : textType(type) {}

  // The caption of this type for the saved level and the settings' words.
  static std::string Caption(TextType type);

  void OnStart() override;
};

}  // namespace StandardAssets
