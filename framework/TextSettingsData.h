#pragma once
// The shared text styles asset: five style records that styled texts take their look from.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "framework/FontSettings.h"
#include "framework/TextType.h"
#include "platform/core/Math.h"

namespace StandardAssets {

class TextSettingsData {
 public:
  // One style: its font asset, and the outline and shadow set up for a 36-point text.
  class TextSettings {
   public:
    std::shared_ptr<FontSettings> fontSettings;
    bool outline = false;
    fl::Vec2 outlineEffectDistance{2.0f, 2.0f};
    fl::Color outlineEffectColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool shadow = false;
    fl::Vec2 shadowEffectDistance{0.0f, -5.0f};
    fl::Color shadowEffectColor{0.0f, 0.0f, 0.0f, 1.0f};
  };

  TextSettings t1;
  TextSettings t2;
  TextSettings t3;
  TextSettings t4;
  TextSettings b1;

  // The record of a style; nullptr for TextType::none or a value out of range.
  const TextSettings* Find(TextType type) const;

  // Reads content/<resourceName>.json. On a missing or malformed file returns nullptr and
  // sets *error to one line naming the file (and the field, when one is at fault).
  static std::shared_ptr<TextSettingsData> LoadFromContent(std::string_view resourceName, std::string* error);
  // Builds the asset from parsed content; `file` names the source in the error.
  //   { "fonts": [ { "name": "main", "font": "ui.ttf", "fontScaleSize": 1 } ],
  //     "t1": { "fontSettings": "main", "outline": true, "outlineEffectDistance": [2, 2],
  //             "outlineEffectColor": [0, 0, 0, 1], "shadow": true,
  //             "shadowEffectDistance": [0, -5], "shadowEffectColor": [0, 0, 0, 1] }, ... }
  // Styles naming the same font share one FontSettings; missing fields keep their defaults.
  static std::shared_ptr<TextSettingsData> FromJson(const nlohmann::json& json, std::string file,
                                                    std::string* error);
};

}  // namespace StandardAssets
