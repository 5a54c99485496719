#pragma once
// The browser page's input and screen, turned into the engine's frame input: the primary
// pointer (the first finger, or the left mouse button), keys, and focus from the page's
// visibility. Fed by the page's events; knows nothing of the browser itself.
#include <string>
#include <string_view>

#include "platform/core/InputFrame.h"
#include "platform/core/Key.h"
#include "platform/core/Screen.h"

namespace fl {

// The page's layout: the canvas in CSS pixels, the device pixel ratio and the CSS safe-area
// insets (env(safe-area-inset-*)), in CSS pixels.
struct WebViewport {
  double cssWidth = 360.0;
  double cssHeight = 640.0;
  double devicePixelRatio = 1.0;
  double insetTop = 0.0, insetRight = 0.0, insetBottom = 0.0, insetLeft = 0.0;
};

// The drawing buffer's size and safe area for a viewport: CSS pixels times the device pixel
// ratio, the ratio capped at 2 (a phone's 3x costs more than twice the fill for little gain).
ScreenInfo WebScreenFor(const WebViewport& viewport);
inline constexpr double kMaxDevicePixelRatio = 2.0;

// A DOM KeyboardEvent.code ("KeyA", "Digit1", "Space", ...) as the engine's key.
Key KeyFromDomCode(std::string_view code);

class WebInput {
 public:
  enum class Source { Mouse, Touch };

  void SetViewport(const WebViewport& viewport);
  const ScreenInfo& Screen() const { return screen_; }

  // Pointer events in CSS pixels from the canvas's top-left corner. `id` tells fingers apart;
  // the mouse's button 0 is the left one, other buttons are ignored.
  void PointerDown(Source source, int id, int button, double cssX, double cssY);
  void PointerMove(Source source, int id, double cssX, double cssY);
  void PointerUp(Source source, int id, int button, double cssX, double cssY);
  // A touch the browser took away (a system gesture): the press ends where it was.
  void PointerCancel(Source source, int id);
  // A key went down; `repeat` for the browser's auto-repeat, which does not count.
  void KeyDown(std::string_view code, bool repeat);
  void Text(std::string_view text);
  // The page was hidden or shown (tab switch, app switch, screen off), or lost or regained
  // focus: the game is focused only while the page is visible and focused.
  void SetVisible(bool visible);
  void SetFocused(bool focused);

  // Shown and focused: the game's focus.
  bool Focused() const { return visible_ && focused_; }

  // Moves what arrived since the last call into `frame`.
  void Fill(InputFrame& frame);

 private:
  Vec2 ToPixels(double cssX, double cssY) const;
  void EndPress(Vec2 position);

  WebViewport viewport_;
  ScreenInfo screen_ = WebScreenFor(WebViewport{});
  bool pressActive_ = false;
  Source pressSource_ = Source::Mouse;
  int pressId_ = 0;
  Vec2 position_{0.0f};
  bool visible_ = true;
  bool focused_ = true;
  InputFrame pending_;
};

}  // namespace fl
