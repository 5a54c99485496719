#pragma once
// Gives the text on its object the look of one shared style: the style's font, its size
// scaled by the font's factor, and an outline and a shadow that grow with the text's size.
#include <string_view>

#include "framework/TextSettingsData.h"
#include "framework/TextType.h"
#include "platform/core/Component.h"

namespace fl {
class Font;
class Text;
}  // namespace fl

class TextScript : public fl::Component {
 public:
  // The error texts written to the log when a style cannot be applied.
  static constexpr std::string_view kTextSettingsNull = "TextSettings null";
  static constexpr std::string_view kFontSettingsNull = " FontSettings null";
  static constexpr std::string_view kFontSettingsFontNull = " FontSettings Font null";
  // Effect distances of a style are authored for a text of this size.
  static constexpr float kEffectReferenceSize = 36.0f;

  TextScript() = default;
  TextScript(int realFontSize, StandardAssets::TextType textType)
      : realFontSize(realFontSize), textType(textType) {}

  // The text's design size before any scaling.
  int realFontSize = 18;
  StandardAssets::TextType textType = StandardAssets::TextType::none;
  // The text shrinks from its styled size (down to a third of it) until it fits its box.
  bool shrinkToFit = false;

  // Styles the text; runs on creation and every time the component is enabled.
  void Init();

  // The font of a font asset's file in the fonts folder next to the program, loaded once;
  // nullptr when the asset names no file or the file cannot be read as a font.
  static fl::Font* FontOf(const StandardAssets::FontSettings& settings);

  void OnCreate() override;
  void OnEnable() override;

 private:
  using Style = StandardAssets::TextSettingsData::TextSettings;

  void SetRealFontSize();
  // Gives the text its size, the largest of its best fit when it shrinks to fit.
  void SetSize(int size);
  // The record of textType in the framework's style asset; nullptr when there is none.
  const Style* GetTextType() const;
  void SetFont(fl::Font& font);
  void CalculateFontSize(float fontScaleSize);
  void SetEffect(const Style& style);
  void SetShadow(const Style& style);
  void SetOutline(const Style& style);
  // The text's current size over the reference size: the best-fit choice when it fits by
  // best fit, else its font size.
  float CalculateEffectDistance() const;

  fl::Text* text = nullptr;
};
