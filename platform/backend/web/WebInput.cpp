/*
 * Page events change the pointer, visibility and focus state at once, while presses, releases,
 * keys and text gather in pending_ until Fill hands them to a frame. One press is tracked at a
 * time by its source and id; other pointers are ignored until it ends by release, cancel, or loss
 * of visibility or focus. Positions are converted with the viewport last given to SetViewport, so
 * that must be current before pointer events arrive.
 */
#include "platform/backend/web/WebInput.h"

#include <algorithm>
#include <cmath>

namespace fl {

ScreenInfo WebScreenFor(const WebViewport& v) {
  // A ratio of zero or below counts as 1. A 360x640 page at ratio 3 is capped to 2 and gives a
  // 720x1280 buffer.
  const double ratio =
      std::clamp(v.devicePixelRatio > 0.0 ? v.devicePixelRatio : 1.0, 0.5, kMaxDevicePixelRatio);
  ScreenInfo screen;
  screen.width = std::max(1, static_cast<int>(std::lround(v.cssWidth * ratio)));
  screen.height = std::max(1, static_cast<int>(std::lround(v.cssHeight * ratio)));
  const auto px = [ratio](double css) { return static_cast<float>(std::max(0.0, css) * ratio); };
  const float left = px(v.insetLeft), right = px(v.insetRight), top = px(v.insetTop),
              bottom = px(v.insetBottom);
  // Insets larger than the screen leave an empty safe area, not one of negative size.
  const float w = std::max(0.0f, static_cast<float>(screen.width) - left - right);
  const float h = std::max(0.0f, static_cast<float>(screen.height) - top - bottom);
  // The safe area's origin is bottom-left, so the bottom inset is its y.
  screen.safeArea = Rect{std::min(left, static_cast<float>(screen.width)),
                         std::min(bottom, static_cast<float>(screen.height)), w, h};
  return screen;
}

Key KeyFromDomCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code[5] - '0'));
  // The length test keeps longer names such as "NumpadEnter" out; they are matched in the table
  // below.
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code[6] - '0'));
  struct Named {
    std::string_view code;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"Space", Key::Space},
      {"Enter", Key::Enter},
      {"NumpadEnter", Key::Enter},
      {"Escape", Key::Escape},
      {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},
      {"Minus", Key::Minus},
      {"NumpadSubtract", Key::Minus},
      {"Period", Key::Period},
      {"NumpadDecimal", Key::Period},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
      {"F1", Key::F1},
      {"F2", Key::F2},
      {"F12", Key::F12},
  };
  for (const Named& n : kNamed)
    if (n.code == code) return n.key;
  return Key::Unknown;
}

void WebInput::SetViewport(const WebViewport& viewport) {
  viewport_ = viewport;
  screen_ = WebScreenFor(viewport);
}

// Scales by buffer size over CSS size, so the ratio's cap and the rounding are already included,
// then flips y to count from the bottom. With a 360x640 page and a 720x1280 buffer, (90, 160)
// becomes (180, 960).
Vec2 WebInput::ToPixels(double cssX, double cssY) const {
  const double sx = viewport_.cssWidth > 0.0 ? screen_.width / viewport_.cssWidth : 1.0;
  const double sy = viewport_.cssHeight > 0.0 ? screen_.height / viewport_.cssHeight : 1.0;
  return Vec2(static_cast<float>(cssX * sx), static_cast<float>(screen_.height - cssY * sy));
}

void WebInput::PointerDown(Source source, int id, int button, double cssX, double cssY) {
  if (source == Source::Mouse && button != 0) return;
  if (pressActive_) return;  // a second finger or button does not take over the press
  pressActive_ = true;
  pressSource_ = source;
  pressId_ = id;
  position_ = ToPixels(cssX, cssY);
  pending_.pointerDown = true;
}

void WebInput::PointerMove(Source source, int id, double cssX, double cssY) {
  if (pressActive_ && (source != pressSource_ || id != pressId_)) return;
  // A touch moves the pointer only while it is the press; the mouse also hovers.
  if (!pressActive_ && source == Source::Touch) return;
  position_ = ToPixels(cssX, cssY);
}

void WebInput::PointerUp(Source source, int id, int button, double cssX, double cssY) {
  if (!pressActive_ || source != pressSource_ || id != pressId_) return;
  // Releasing another mouse button must not end the left button's press.
  if (source == Source::Mouse && button != 0) return;
  EndPress(ToPixels(cssX, cssY));
}

void WebInput::PointerCancel(Source source, int id) {
  if (!pressActive_ || source != pressSource_ || id != pressId_) return;
  EndPress(position_);
}

void WebInput::EndPress(Vec2 position) {
  position_ = position;
  pressActive_ = false;
  pending_.pointerUp = true;
}

void WebInput::KeyDown(std::string_view code, bool repeat) {
  if (repeat) return;
  const Key key = KeyFromDomCode(code);
  if (key != Key::Unknown) pending_.keysDown.push_back(key);
}

void WebInput::Text(std::string_view text) { pending_.text += text; }

void WebInput::SetVisible(bool visible) {
  visible_ = visible;
  // The release may never arrive once the page is left: end the press here.
  if (!visible && pressActive_) EndPress(position_);
}

void WebInput::SetFocused(bool focused) {
  focused_ = focused;
  if (!focused && pressActive_) EndPress(position_);
}

void WebInput::Fill(InputFrame& frame) {
  // A press and release between two calls set both flags while pointerHeld is false, so a quick
  // tap is not lost. The flags are overwritten, but keys and text are appended to what the frame
  // holds.
  frame.pointerDown = pending_.pointerDown;
  frame.pointerUp = pending_.pointerUp;
  for (Key key : pending_.keysDown) frame.keysDown.push_back(key);
  frame.text += pending_.text;
  frame.pointerHeld = pressActive_;
  frame.pointerPosition = position_;
  frame.focused = Focused();
  pending_.ClearEdges();
}

}  // namespace fl
