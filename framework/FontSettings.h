#pragma once
// A font asset: the font and the factor applied to every styled text size drawn in it.
#include <string>

namespace StandardAssets {

class FontSettings {
 public:
  // The font file, looked up in the fonts folder next to the program; empty means none.
  std::string font;
  float fontScaleSize = 1.0f;
};

}  // namespace StandardAssets
