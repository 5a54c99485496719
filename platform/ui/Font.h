#pragma once
// A TrueType font for interface text: metrics, measuring and word-wrapped layout.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace fl {

// Sizes are em sizes in pixels (canvas units). Glyph advances are read once per codepoint
// (in font units) and scaled per size, so measuring costs a table look-up per character; no
// kerning is applied, and the renderer places glyphs with the same advances. A font whose file
// cannot be read logs one error and measures with fallback metrics (every glyph half an em
// wide), so text still lays out. Only trusted font files (the game's own) should be loaded.
class Font {
 public:
  // A laid-out line: bytes [begin, begin + length) of the text, and its width in pixels
  // (trailing spaces of a wrapped line not counted).
  struct Line {
    std::size_t begin = 0;
    std::size_t length = 0;
    float width = 0.0f;
  };

  // A font with the fallback metrics only.
  Font();
  explicit Font(const std::filesystem::path& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Replaces the font with the one in `path`; on failure logs an error, keeps the fallback
  // metrics and returns false.
  bool Load(const std::filesystem::path& path);
  bool IsLoaded() const;
  const std::filesystem::path& Path() const { return path_; }

  // The interface font copied next to the program at build time, loaded on first use.
  static Font& Default();

  // Horizontal advance of one codepoint at this size.
  float Advance(char32_t codepoint, int pixelSize);
  // Width of a single line of text (line breaks count as nothing).
  float MeasureWidth(std::string_view utf8, int pixelSize);
  // Distance from one baseline to the next.
  float LineHeight(int pixelSize) const;
  // Height above the baseline (positive) and below it (negative).
  float Ascent(int pixelSize) const;
  float Descent(int pixelSize) const;

  // Splits the text into lines: at every '\n', and with `wrap` at spaces so that each line
  // fits `maxWidth` (a word wider than the line is broken between characters). `out` is
  // cleared first; its storage is reused.
  void Layout(std::string_view utf8, int pixelSize, float maxWidth, bool wrap, std::vector<Line>& out);
  std::vector<Line> Layout(std::string_view utf8, int pixelSize, float maxWidth, bool wrap = true);

  // Decodes the codepoint at byte `i` and moves `i` past it; malformed bytes give U+FFFD.
  static char32_t NextCodepoint(std::string_view utf8, std::size_t& i);

  // The glyph data for the renderer (a stbtt_fontinfo), or nullptr without a loaded font.
  const void* NativeHandle() const;
  // Pixels per font unit at this size; 0 without a loaded font.
  float UnitScale(int pixelSize) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path path_;
};

}  // namespace fl
