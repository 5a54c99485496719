/*
 * Applies a shared style, looked up by text type, to the text component on the same object. Init
 * sets the design size first, then finds the style and its font, scales the size and finally sets
 * shadow and outline. Each missing piece ends the run early, leaving what was set before it in
 * place. Fonts are shared by all instances through a cache keyed by path.
 */
#include "world/TextScript.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "framework/FontSettings.h"
#include "framework/SA.h"
#include "platform/content/ProgramFiles.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextOutline.h"
#include "platform/ui/TextShadow.h"

using StandardAssets::SA;
using StandardAssets::TextType;

namespace {

// Init runs again on every enable, so an existing effect is reused instead of a second one being
// stacked on the object.
template <class Effect>
Effect& FindOrAdd(fl::SceneObject& object) {
  if (Effect* effect = object.GetComponent<Effect>()) return *effect;
  return object.AddComponent<Effect>();
}

}  // namespace

fl::Font* TextScript::FontOf(const StandardAssets::FontSettings& settings) {
  if (settings.font.empty()) return nullptr;
  const std::filesystem::path defaultFont = fl::ProgramFiles::FontFile();
  const std::filesystem::path path = defaultFont.parent_path() / settings.font;
  // The program's default font is already held by fl::Font, so it is returned from there and not
  // loaded a second time into the cache.
  if (path == defaultFont) {
    fl::Font& font = fl::Font::Default();
    return font.IsLoaded() ? &font : nullptr;
  }
  // Fonts live for the whole run: texts keep plain pointers to them.
  static std::map<std::filesystem::path, std::unique_ptr<fl::Font>> fonts;
  auto it = fonts.find(path);
  if (it == fonts.end()) {
    std::error_code ec;
    auto font = std::make_unique<fl::Font>();
    // The error code overload reports a failed file check without throwing. A font that did not
    // load is cached as well, so later calls return nullptr without trying the file again.
    if (std::filesystem::is_regular_file(path, ec)) font->Load(path);
    it = fonts.emplace(path, std::move(font)).first;
  }
  return it->second->IsLoaded() ? it->second.get() : nullptr;
}

void TextScript::OnCreate() { Init(); }

void TextScript::OnEnable() { Init(); }

void TextScript::Init() {
  text = Owner().GetComponent<fl::Text>();
  if (!text) return;
  // Done before the style lookup so that a text without a style still gets its design size.
  SetRealFontSize();
  const Style* style = GetTextType();
  if (!style) {
    if (textType != TextType::none) fl::Log::Error(kTextSettingsNull);
    return;
  }
  const std::string name(StandardAssets::NameOf(textType));
  if (!style->fontSettings) {
    fl::Log::Error("textSettings " + name + std::string(kFontSettingsNull));
    return;
  }
  fl::Font* font = FontOf(*style->fontSettings);
  if (!font) {
    fl::Log::Error("textSettings " + name + std::string(kFontSettingsFontNull));
    return;
  }
  SetFont(*font);
  CalculateFontSize(style->fontSettings->fontScaleSize);
  // The effects come after the final size because their distances are computed from it.
  if (textType != TextType::b1) SetEffect(*style);
}

void TextScript::SetRealFontSize() { SetSize(realFontSize); }

void TextScript::SetSize(int size) {
  text->SetFontSize(size);
  // A text that shrinks to fit its box takes this size at most, and a third of it at least.
  if (shrinkToFit) {
    text->SetBestFit(true);
    // Integer division gives 6 to 18 for a size of 18; the floor of 1 matters for sizes below 3,
    // where the third would be 0.
    text->SetBestFitSizes(std::max(1, size / 3), size);
  }
}

const TextScript::Style* TextScript::GetTextType() const {
  if (!SA::TextSettingsData || textType == TextType::none) return nullptr;
  return SA::TextSettingsData->Find(textType);
}

void TextScript::SetFont(fl::Font& font) { text->SetFont(&font); }

void TextScript::CalculateFontSize(float fontScaleSize) {
  // Truncated towards zero: 1.25 on 18 gives 22.
  SetSize(static_cast<int>(fontScaleSize * static_cast<float>(realFontSize)));
}

void TextScript::SetEffect(const Style& style) {
  SetShadow(style);
  SetOutline(style);
}

void TextScript::SetShadow(const Style& style) {
  auto& shadow = FindOrAdd<fl::TextShadow>(Owner());
  // A style without a shadow still gets the component, only disabled, which also turns off one
  // left by an earlier style.
  shadow.SetEnabled(style.shadow);
  shadow.SetEffectDistance(style.shadowEffectDistance * CalculateEffectDistance());
  shadow.SetEffectColor(style.shadowEffectColor);
}

void TextScript::SetOutline(const Style& style) {
  auto& outline = FindOrAdd<fl::TextOutline>(Owner());
  outline.SetEnabled(style.outline);
  outline.SetEffectDistance(style.outlineEffectDistance * CalculateEffectDistance());
  outline.SetEffectColor(style.outlineEffectColor);
}

float TextScript::CalculateEffectDistance() const {
  const int size = text->BestFit() ? text->LayoutFontSize() : text->FontSize();
  // A text of size 18 gives 0.5, so a style distance of 2 becomes 1.
  return static_cast<float>(size) / kEffectReferenceSize;
}
