/*
 * Lays a string out into positioned lines and keeps the result until something it depends on
 * changes. Setters that affect layout only raise a version number; the work happens in
 * EnsureLayout, which the layout getters call first and which returns early while the version,
 * font and rectangle still match the cache. Font::Layout fills scratch_, BlockSize measures those
 * lines, and the placed lines end up in lines_.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"

namespace fl {

void Text::SetString(std::string s) {
  // An equal string keeps the version, so InputField can push its value repeatedly without a new
  // layout.
  if (s == string_) return;
  string_ = std::move(s);
  Changed();
}
void Text::SetFont(fl::Font* font) {
  font_ = font;
  Changed();
}
void Text::SetFontSize(int size) {
  fontSize_ = std::max(1, size);
  Changed();
}
void Text::SetAlignment(Alignment a) {
  alignment_ = a;
  Changed();
}
void Text::SetLineSpacing(float spacing) {
  lineSpacing_ = std::isfinite(spacing) ? spacing : 1.0f;
  Changed();
}
void Text::SetWrap(bool wrap) {
  wrap_ = wrap;
  Changed();
}
void Text::SetBestFit(bool on) {
  bestFit_ = on;
  Changed();
}
void Text::SetBestFitSizes(int minSize, int maxSize) {
  minSize = std::max(1, minSize);
  maxSize = std::max(1, maxSize);
  minSize_ = std::min(minSize, maxSize);
  maxSize_ = std::max(minSize, maxSize);
  Changed();
}

int Text::LayoutFontSize() const {
  EnsureLayout();
  return cache_.size;
}

const std::vector<Text::PlacedLine>& Text::Lines() const {
  EnsureLayout();
  return lines_;
}

Vec2 Text::LayoutSize() const {
  EnsureLayout();
  return cache_.block;
}

// Size of the lines in scratch_ laid out at `size`.
Vec2 Text::BlockSize(int size, float spacing) const {
  float widest = 0.0f;
  for (const Font::Line& l : scratch_) widest = std::max(widest, l.width);
  const float lineHeight = Font().LineHeight(size);
  const float n = static_cast<float>(scratch_.size());
  // The first line takes a full line height and spacing applies to the rest: three lines of height
  // 20 at spacing 1.5 give 20 + 2 * 30 = 80.
  return {widest, lineHeight + (n - 1.0f) * lineHeight * spacing};
}

void Text::EnsureLayout() const {
  const UiRect* rect = Owner().GetComponent<UiRect>();
  const Rect r = rect ? rect->CanvasRect() : Rect{};
  fl::Font& font = Font();
  if (cache_.version == version_ && cache_.font == &font && cache_.bounded == (rect != nullptr) &&
      cache_.width == r.width && cache_.height == r.height)
    return;
  cache_.version = version_;
  cache_.font = &font;
  cache_.bounded = rect != nullptr;
  cache_.width = r.width;
  cache_.height = r.height;

  const bool wrap = wrap_ && rect != nullptr;
  int size = fontSize_;
  if (bestFit_) {
    size = minSize_;
    if (rect == nullptr)
      size = maxSize_;
    else {
      // A small tolerance keeps a text that fits exactly from dropping a size to rounding.
      constexpr float kSlack = 0.01f;
      // Largest first, so the first fit is the answer; each try lays out afresh because wrapping
      // depends on the size.
      for (int s = maxSize_; s >= minSize_; --s) {
        font.Layout(string_, s, r.width, wrap, scratch_);
        const Vec2 block = BlockSize(s, lineSpacing_);
        if (block.x <= r.width + kSlack && block.y <= r.height + kSlack) {
          size = s;
          break;
        }
      }
    }
  }
  font.Layout(string_, size, r.width, wrap, scratch_);
  cache_.size = size;
  cache_.block = BlockSize(size, lineSpacing_);

  // Relies on the enum's row-by-row order: LowerCenter is 7, giving column 1 and row 2.
  const int column = static_cast<int>(alignment_) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(alignment_) / 3;     // 0 upper, 1 middle, 2 lower
  const float blockHeight = cache_.block.y;
  // Height of the block's upper edge, y up: for a rectangle of 100 and a block of 40 it is 100, 70
  // or 40.
  float top = r.height;
  if (row == 1)
    top = (r.height + blockHeight) * 0.5f;
  else if (row == 2)
    top = blockHeight;
  const float step = font.LineHeight(size) * lineSpacing_;
  float baseline = top - font.Ascent(size);
  lines_.clear();
  for (const Font::Line& l : scratch_) {
    float x = 0.0f;
    if (column == 1)
      x = (r.width - l.width) * 0.5f;
    else if (column == 2)
      x = r.width - l.width;
    lines_.push_back({l.begin, l.length, l.width, Vec2{x, baseline}});
    baseline -= step;
  }
}

}  // namespace fl
