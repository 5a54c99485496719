/*
 * Builds the five text style records from JSON in two passes. The first reads the fonts into a map
 * by name; the second fills each style and looks its font up in that map, so the fonts must be
 * read first. The map is local, and a font outlives it only through the styles that share it. Any
 * fault recorded in the reader means no asset is returned.
 */
#include "framework/TextSettingsData.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"

namespace StandardAssets {

// The pointer leads into this object, so it must not be used after the asset is gone.
const TextSettingsData::TextSettings* TextSettingsData::Find(TextType type) const {
  switch (type) {
    case TextType::t1:
      return &t1;
    case TextType::t2:
      return &t2;
    case TextType::t3:
      return &t3;
    case TextType::t4:
      return &t4;
    case TextType::b1:
      return &b1;
    default:
      return nullptr;
  }
}

std::shared_ptr<TextSettingsData> TextSettingsData::FromJson(const nlohmann::json& json, std::string file,
                                                             std::string* error) {
  fl::ContentReader reader(std::move(file), json);

  std::map<std::string, std::shared_ptr<FontSettings>, std::less<>> fonts;
  for (const fl::ContentReader& entry : reader.Array("fonts")) {
    std::string name = entry.RequireString("name");
    auto font = std::make_shared<FontSettings>();
    font->font = entry.String("font");
    font->fontScaleSize = entry.Float("fontScaleSize", 1.0f);
    // Stops at the first bad entry, before it can enter the map.
    if (!reader.Ok()) break;
    // emplace leaves an existing entry in place and returns false, which is how a repeated name is
    // noticed and rejected.
    if (!fonts.emplace(name, std::move(font)).second)
      entry.Reject("name", "the font name \"" + name + "\" is used twice");
  }

  auto data = std::make_shared<TextSettingsData>();
  // Pairs each JSON key with the record it fills, so a new style needs a row here and a case in
  // Find.
  const std::pair<const char*, TextSettings*> styles[] = {
      {"t1", &data->t1}, {"t2", &data->t2}, {"t3", &data->t3}, {"t4", &data->t4}, {"b1", &data->b1}};
  for (auto [name, record] : styles) {
    const TextSettings defaults;
    fl::ContentReader style = reader.Child(name);
    std::string fontName = style.String("fontSettings");
    // A style that names no font is accepted and keeps a null fontSettings, so users of the record
    // must allow for that.
    if (!fontName.empty()) {
      auto it = fonts.find(fontName);
      if (it != fonts.end())
        record->fontSettings = it->second;
      else
        style.Reject("fontSettings",
                     "expected the name of an entry of \"fonts\", found \"" + fontName + "\"");
    }
    record->outline = style.Bool("outline", defaults.outline);
    record->outlineEffectDistance = style.Vec2("outlineEffectDistance", defaults.outlineEffectDistance);
    record->outlineEffectColor = style.Color("outlineEffectColor", defaults.outlineEffectColor);
    record->shadow = style.Bool("shadow", defaults.shadow);
    record->shadowEffectDistance = style.Vec2("shadowEffectDistance", defaults.shadowEffectDistance);
    record->shadowEffectColor = style.Color("shadowEffectColor", defaults.shadowEffectColor);
  }

  // The styles are read even after a font fault, and this check then discards them all together.
  if (!reader.Ok()) {
    if (error) *error = reader.Error();
    return nullptr;
  }
  return data;
}

// Unlike the settings loader, this does not test for the file first, so a failed load always
// passes its reason on through `error`.
std::shared_ptr<TextSettingsData> TextSettingsData::LoadFromContent(std::string_view resourceName,
                                                                    std::string* error) {
  std::string loadError;
  auto json = fl::Resources::LoadJson(resourceName, &loadError);
  if (!json) {
    if (error) *error = std::move(loadError);
    return nullptr;
  }
  return FromJson(*json, std::string(resourceName) + ".json", error);
}

}  // namespace StandardAssets
