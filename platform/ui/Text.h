#pragma once
// An interface text: a string laid out in its UiRect with a font, size, alignment and colour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiElement.h"

namespace fl {

// Lines wrap at the rectangle's width when Wrap() is set. With best fit the text takes the
// largest integer size in [min, max] at which every wrapped line fits the width and the block
// fits the height (the minimum when none fits); LayoutFontSize() reports the size chosen.
// Layout is redone lazily, when the string, a setting, the font or the rectangle's size has
// changed. Without a UiRect on the object the text is laid out unbounded. Texts do not catch
// the pointer by default.
class Text : public UiElement {
 public:
  enum class Alignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
  };
  // A laid-out line: bytes [begin, begin + length) of the string, its width, and the left end
  // of its baseline in canvas units relative to the rectangle's lower-left corner.
  struct PlacedLine {
    std::size_t begin = 0;
    std::size_t length = 0;
    float width = 0.0f;
    Vec2 origin{0.0f};
  };

  Text() : UiElement(false) {}

  const std::string& String() const { return string_; }
  void SetString(std::string s);
  // The font used: the one set, else Font::Default(). Not owned; it must outlive the text.
  fl::Font& Font() const { return font_ ? *font_ : Font::Default(); }
  void SetFont(fl::Font* font);
  int FontSize() const { return fontSize_; }
  // Sizes below 1 count as 1.
  void SetFontSize(int size);
  Alignment Align() const { return alignment_; }
  void SetAlignment(Alignment a);
  fl::Color Color() const { return color_; }
  void SetColor(fl::Color c) { color_ = c; }
  // Baseline-to-baseline distance as a multiple of the font's line height.
  float LineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool wrap);
  bool BestFit() const { return bestFit_; }
  void SetBestFit(bool on);
  int BestFitMinSize() const { return minSize_; }
  int BestFitMaxSize() const { return maxSize_; }
  // Sizes below 1 count as 1; the two are swapped when min > max.
  void SetBestFitSizes(int minSize, int maxSize);

  // The size the last layout used: the best-fit choice, or the font size without best fit.
  int LayoutFontSize() const;
  const std::vector<PlacedLine>& Lines() const;
  // Width of the widest line and height of the block of lines, in canvas units.
  Vec2 LayoutSize() const;

 private:
  void Changed() { ++version_; }
  void EnsureLayout() const;
  Vec2 BlockSize(int size, float spacing) const;

  std::string string_;
  fl::Font* font_ = nullptr;
  int fontSize_ = 14;
  Alignment alignment_ = Alignment::UpperLeft;
  fl::Color color_{0.2f, 0.2f, 0.2f, 1.0f};
  float lineSpacing_ = 1.0f;
  bool wrap_ = true;
  bool bestFit_ = false;
  int minSize_ = 10;
  int maxSize_ = 40;

  std::uint64_t version_ = 1;
  struct Cache {
    std::uint64_t version = 0;
    const fl::Font* font = nullptr;
    float width = -1.0f, height = -1.0f;
    bool bounded = false;
    int size = 0;
    Vec2 block{0.0f};
  };
  mutable Cache cache_;
  mutable std::vector<Font::Line> scratch_;
  mutable std::vector<PlacedLine> lines_;
};

}  // namespace fl
