#include "framework/TextSettingsData.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"

namespace StandardAssets {
namespace {

bool IsFiniteNumber(const nlohmann::json& j) {
  return j.is_number() && std::isfinite(static_cast<float>(j.get<double>()));
}

// Reads an [x, y] field of one style object; the content reader has no two-float form.
fl::Vec2 ReadVec2(const nlohmann::json& root, const char* style, const char* field, fl::Vec2 fallback,
                  const std::string& file, std::string& error) {
  if (!root.is_object()) return fallback;
  auto s = root.find(style);
  if (s == root.end() || !s->is_object()) return fallback;  // the reader reports a non-object
  auto v = s->find(field);
  if (v == s->end()) return fallback;
  if (v->is_array() && v->size() == 2 && IsFiniteNumber((*v)[0]) && IsFiniteNumber((*v)[1]))
    return fl::Vec2((*v)[0].get<float>(), (*v)[1].get<float>());
  if (error.empty())
    error = file + ": field \"" + style + "." + field + "\": expected a vector [x, y], found " + v->dump();
  return fallback;
}

}  // namespace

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
  fl::ContentReader reader(file, json);
  std::string ownError;

  std::map<std::string, std::shared_ptr<FontSettings>, std::less<>> fonts;
  for (const fl::ContentReader& entry : reader.Array("fonts")) {
    std::string name = entry.RequireString("name");
    auto font = std::make_shared<FontSettings>();
    font->font = entry.String("font");
    font->fontScaleSize = entry.Float("fontScaleSize", 1.0f);
    if (!reader.Ok()) break;
    if (!fonts.emplace(name, std::move(font)).second && ownError.empty())
      ownError = file + ": field \"" + entry.Path() + ".name\": the font name \"" + name + "\" is used twice";
  }

  auto data = std::make_shared<TextSettingsData>();
  const std::pair<const char*, TextSettings*> styles[] = {
      {"t1", &data->t1}, {"t2", &data->t2}, {"t3", &data->t3}, {"t4", &data->t4}, {"b1", &data->b1}};
  for (auto [name, record] : styles) {
    const TextSettings defaults;
    fl::ContentReader style = reader.Child(name);
    std::string fontName = style.String("fontSettings");
    if (!fontName.empty()) {
      auto it = fonts.find(fontName);
      if (it != fonts.end())
        record->fontSettings = it->second;
      else if (ownError.empty())
        ownError = file + ": field \"" + name +
                   ".fontSettings\": expected the name of an entry of \"fonts\", found \"" + fontName + "\"";
    }
    record->outline = style.Bool("outline", defaults.outline);
    record->outlineEffectDistance =
        ReadVec2(json, name, "outlineEffectDistance", defaults.outlineEffectDistance, file, ownError);
    record->outlineEffectColor = style.Color("outlineEffectColor", defaults.outlineEffectColor);
    record->shadow = style.Bool("shadow", defaults.shadow);
    record->shadowEffectDistance =
        ReadVec2(json, name, "shadowEffectDistance", defaults.shadowEffectDistance, file, ownError);
    record->shadowEffectColor = style.Color("shadowEffectColor", defaults.shadowEffectColor);
  }

  if (!reader.Ok() || !ownError.empty()) {
    if (error) *error = !reader.Ok() ? reader.Error() : ownError;
    return nullptr;
  }
  return data;
}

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
