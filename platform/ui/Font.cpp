/*
 * Loads a TrueType font through stb_truetype and measures and wraps UTF-8 text with it. Load
 * builds a complete Impl and swaps it in; until one loads, measurements use fixed fractions of the
 * pixel size. Layout and MeasureWidth both step through text with NextCodepoint and sum Advance,
 * without kerning, so their widths agree. Advances are cached in font units, which lets one cache
 * serve all pixel sizes.
 */
#include "platform/ui/Font.h"

#include <array>
#include <unordered_map>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "platform/content/ProgramFiles.h"
#include "platform/content/Storage.h"
#include "platform/core/Log.h"

namespace fl {

namespace {
// Fallback metrics, as fractions of the em size.
constexpr float kFallbackAdvance = 0.5f;
constexpr float kFallbackAscent = 0.8f;
// Negative because descent lies below the baseline, the same sign convention as the font's own
// value.
constexpr float kFallbackDescent = -0.2f;
}  // namespace

struct Font::Impl {
  // info points into these bytes, so they must stay in place and unchanged while info is used.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool loaded = false;
  float emScale = 0.0f;  // pixels per font unit at an em size of 1
  int ascent = 0, descent = 0, lineGap = 0;
  std::array<float, 128> ascii{};  // advances in font units; < 0 = not read yet
  std::unordered_map<char32_t, float> others;

  // -1 marks an unread slot, so a real advance of 0 is still cached.
  Impl() { ascii.fill(-1.0f); }

  // Needs an initialised info; Advance checks loaded before calling. It writes to the caches
  // without a lock, so threads sharing a Font must take turns.
  float UnitAdvance(char32_t cp) {
    if (cp < ascii.size() && ascii[cp] >= 0.0f) return ascii[cp];
    if (cp >= ascii.size())
      if (auto it = others.find(cp); it != others.end()) return it->second;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
    const float a = static_cast<float>(advance);
    if (cp < ascii.size())
      ascii[cp] = a;
    else
      others.emplace(cp, a);
    return a;
  }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}

Font::Font(const std::filesystem::path& path) : Font() { Load(path); }

Font::~Font() = default;

bool Font::Load(const std::filesystem::path& path) {
  auto next = std::make_unique<Impl>();
  path_ = path;
  if (auto bytes = Storage::ReadAll(path)) next->data = std::move(*bytes);
  if (next->data.empty()) {
    Log::Error("Font: cannot read '" + path.string() + "'; using fallback metrics");
    // A failed load also replaces the previous font, so measurements fall back rather than keep
    // using the old one.
    impl_ = std::move(next);
    return false;
  }
  const unsigned char* bytes = next->data.data();
  // Index 0 picks the first font when the file is a collection.
  const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0 || !stbtt_InitFont(&next->info, bytes, offset)) {
    Log::Error("Font: '" + path.string() + "' is not a TrueType font; using fallback metrics");
    next->data.clear();
    impl_ = std::move(next);
    return false;
  }
  next->loaded = true;
  next->emScale = stbtt_ScaleForMappingEmToPixels(&next->info, 1.0f);
  stbtt_GetFontVMetrics(&next->info, &next->ascent, &next->descent, &next->lineGap);
  impl_ = std::move(next);
  return true;
}

bool Font::IsLoaded() const { return impl_->loaded; }

// The file is read on the first call only, and the shared font then lives until the program exits.
Font& Font::Default() {
  static Font font{ProgramFiles::FontFile()};
  return font;
}

// The pointer goes into the current Impl, so the next Load leaves it dangling.
const void* Font::NativeHandle() const { return impl_->loaded ? &impl_->info : nullptr; }

float Font::UnitScale(int pixelSize) const {
  return impl_->loaded && pixelSize > 0 ? impl_->emScale * static_cast<float>(pixelSize) : 0.0f;
}

float Font::Advance(char32_t cp, int pixelSize) {
  if (pixelSize <= 0 || cp == U'\n' || cp == U'\r') return 0.0f;
  // A tab is as wide as one space; there are no tab stops.
  if (cp == U'\t') cp = U' ';
  if (!impl_->loaded) return kFallbackAdvance * static_cast<float>(pixelSize);
  return impl_->UnitAdvance(cp) * UnitScale(pixelSize);
}

float Font::MeasureWidth(std::string_view utf8, int pixelSize) {
  float width = 0.0f;
  // NextCodepoint moves i itself. Line breaks add 0, so text with several lines is measured as if
  // it were one.
  for (std::size_t i = 0; i < utf8.size();) width += Advance(NextCodepoint(utf8, i), pixelSize);
  return width;
}

float Font::Ascent(int pixelSize) const {
  if (pixelSize <= 0) return 0.0f;
  if (!impl_->loaded) return kFallbackAscent * static_cast<float>(pixelSize);
  return static_cast<float>(impl_->ascent) * UnitScale(pixelSize);
}

float Font::Descent(int pixelSize) const {
  if (pixelSize <= 0) return 0.0f;
  if (!impl_->loaded) return kFallbackDescent * static_cast<float>(pixelSize);
  return static_cast<float>(impl_->descent) * UnitScale(pixelSize);
}

float Font::LineHeight(int pixelSize) const {
  if (pixelSize <= 0) return 0.0f;
  // Subtracting the negative descent adds it: 0.8 + 0.2 makes the fallback line exactly pixelSize
  // high.
  if (!impl_->loaded) return (kFallbackAscent - kFallbackDescent) * static_cast<float>(pixelSize);
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) * UnitScale(pixelSize);
}

// Decodes one code point at i, which must be below s.size(), and moves i past it. Every path
// advances at least one byte, so loops over bad input still end. The bytes C3 A9 give 3, then 3 <<
// 6 | 0x29 = 0xE9.
char32_t Font::NextCodepoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  if (i + static_cast<std::size_t>(extra) >= s.size()) {  // the sequence is cut off
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<std::size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Skips only the lead byte so the byte that broke the sequence is read afresh: E2 41 gives
      // U+FFFD, then "A".
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  // Smallest value that needs each number of extra bytes. C0 80 decodes to 0, below 0x80, so this
  // overlong form is rejected; surrogates and values past 0x10FFFF are too.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

// Splits text greedily into lines given as byte offset, byte length and width, reusing the
// caller's vector. With maxWidth 50 and characters 10 wide, "abc defg" overflows at "e" and
// becomes "abc" (30) and "defg" (40).
void Font::Layout(std::string_view text, int pixelSize, float maxWidth, bool wrap, std::vector<Line>& out) {
  out.clear();
  // Without a positive maxWidth only newlines split the text, and trailing spaces stay in the line
  // and its width.
  const bool bounded = wrap && maxWidth > 0.0f;
  std::size_t lineStart = 0;
  float width = 0.0f;
  // The last run of spaces on the current line: where it begins, where the next word starts,
  // and the line's width before and after it.
  bool inSpaces = false;
  bool haveBreak = false;
  std::size_t breakBegin = 0, breakEnd = 0;
  float widthBeforeBreak = 0.0f, widthAfterBreak = 0.0f;

  const auto resetBreak = [&] {
    inSpaces = false;
    haveBreak = false;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t next = i;
    const char32_t cp = NextCodepoint(text, next);
    if (cp == U'\n') {
      std::size_t end = i;
      float w = width;
      if (inSpaces && bounded) {
        end = breakBegin;
        w = widthBeforeBreak;
      }
      out.push_back({lineStart, end - lineStart, w});
      i = next;
      lineStart = i;
      width = 0.0f;
      resetBreak();
      continue;
    }
    const float advance = Advance(cp, pixelSize);
    if (cp == U' ' || cp == U'\t') {
      if (!inSpaces) {
        inSpaces = true;
        // Spaces that open a line are no break point, since breaking there would produce an empty
        // line.
        haveBreak = i > lineStart;
        breakBegin = i;
        widthBeforeBreak = width;
      }
      // Spaces skip the overflow test below, so they may run past maxWidth and never start a new
      // line themselves.
      width += advance;
      i = next;
      breakEnd = i;
      widthAfterBreak = width;
      continue;
    }
    // Requiring i > lineStart puts at least one character on each wrapped line; otherwise one
    // wider than maxWidth would loop forever.
    if (bounded && i > lineStart && width + advance > maxWidth) {
      if (haveBreak) {
        out.push_back({lineStart, breakBegin - lineStart, widthBeforeBreak});
        lineStart = breakEnd;
        // Leaves the width of the part of the word already placed after the break; in the example
        // above, 50 - 40 = 10 for "d".
        width -= widthAfterBreak;
      } else {
        out.push_back({lineStart, i - lineStart, width});
        lineStart = i;
        width = 0.0f;
      }
      resetBreak();
      continue;  // place this character again on the new line
    }
    // haveBreak stays set, so an overflow later in this word can still go back to the spaces
    // before it.
    inSpaces = false;
    width += advance;
    i = next;
  }
  std::size_t end = text.size();
  float w = width;
  if (inSpaces && bounded && haveBreak) {
    end = breakBegin;
    w = widthBeforeBreak;
  }
  // The last line is pushed even when empty: empty text gives one line and "a\n" gives two.
  out.push_back({lineStart, end - lineStart, w});
}

std::vector<Font::Line> Font::Layout(std::string_view utf8, int pixelSize, float maxWidth, bool wrap) {
  std::vector<Line> out;
  Layout(utf8, pixelSize, maxWidth, wrap, out);
  return out;
}

}  // namespace fl
