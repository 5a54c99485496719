/*
 * Edits one line of UTF-8 text from the frame's input while focused. Typed text and values set by
 * code both pass through Append, which filters them; Refresh then pushes the result to the text
 * and placeholder components. OnUpdate looks for a press elsewhere first, then applies typed text,
 * then keys, and ends the edit last on Enter. Focus and Unfocus check the focused flag, so an edit
 * reports its end once.
 */
#include "platform/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl {

namespace {
int CountCodepoints(std::string_view s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size();) {
    Font::NextCodepoint(s, i);
    ++n;
  }
  return n;
}

// The lead byte holds the top bits and each later byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

bool InputField::Append(std::string_view typed) {
  int count = CountCodepoints(value_);
  bool changed = false;
  for (std::size_t i = 0; i < typed.size();) {
    const char32_t cp = Font::NextCodepoint(typed, i);
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;  // control keys and broken bytes
    if (characterLimit_ > 0 && count >= characterLimit_) break;
    if (contentType_ == ContentType::IntegerNumber) {
      const bool digit = cp >= U'0' && cp <= U'9';
      // The minus must come first in the value, not in the typed piece: "-5-3" gives "-53".
      const bool leadingMinus = cp == U'-' && value_.empty();
      if (!digit && !leadingMinus) continue;
    }
    AppendUtf8(value_, cp);
    ++count;
    changed = true;
  }
  return changed;
}

void InputField::SetValue(const std::string& value) {
  value_.clear();
  Append(value);
  Refresh();
}

void InputField::SetCharacterLimit(int limit) {
  characterLimit_ = std::max(0, limit);
  // The copy matters: SetValue takes a reference and clears value_ before reading it, so passing
  // value_ itself would lose the text.
  SetValue(std::string(value_));
}

void InputField::SetContent(ContentType type) {
  contentType_ = type;
  SetValue(std::string(value_));
}

void InputField::SetTextComponent(fl::Text* text) {
  text_ = text;
  Refresh();
}

void InputField::SetPlaceholder(fl::Text* placeholder) {
  placeholder_ = placeholder;
  Refresh();
}

void InputField::Refresh() {
  if (text_) text_->SetString(value_);
  if (placeholder_) placeholder_->SetEnabled(value_.empty());
}

void InputField::Focus() {
  if (focused_ || !IsActive()) return;
  focused_ = true;
  focusTime_ = GetScene().GetEngine().GetClock().RealTime();
}

void InputField::Unfocus() {
  if (!focused_) return;
  // Cleared before the callback, so an Unfocus made from inside onEndEdit returns at once instead
  // of firing it again.
  focused_ = false;
  if (onEndEdit) onEndEdit(value_);
}

bool InputField::CaretVisible() const {
  if (!focused_) return false;
  const double since = GetScene().GetEngine().GetClock().RealTime() - focusTime_;
  // With a 0.5 s period, 1.2 s after focus leaves 0.2 and shows the caret; 0.7 s hides it.
  return std::fmod(since, 2.0 * blinkPeriod_) < blinkPeriod_;
}

void InputField::OnPointerClick(const PointerEvent&) { Focus(); }

void InputField::OnUpdate() {
  if (!focused_) return;
  Engine& engine = GetScene().GetEngine();
  const InputFrame& in = engine.GetInput();
  // A press that does not land on this field (or on an element inside it) ends the edit.
  if (in.pointerDown) {
    const SceneObject* hit = UiSystem::Raycast(engine, in.pointerPosition);
    if (!hit || !hit->GetTransform().IsChildOf(GetTransform())) {
      Unfocus();
      return;
    }
  }
  bool changed = !in.text.empty() && Append(in.text);
  bool submit = false;
  for (Key key : in.keysDown) {
    if (key == Key::Backspace && !value_.empty()) {
      // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a two-byte character
      // such as C3 A9 goes whole.
      std::size_t cut = value_.size() - 1;
      while (cut > 0 && (static_cast<unsigned char>(value_[cut]) & 0xC0) == 0x80) --cut;
      value_.erase(cut);
      changed = true;
    } else if (key == Key::Enter) {
      submit = true;
      break;
    }
  }
  if (changed) {
    Refresh();
    if (onValueChanged) onValueChanged(value_);
  }
  // Comes after onValueChanged, so text typed in the same frame as Enter is reported before the
  // edit ends.
  if (submit) Unfocus();
}

void InputField::OnDisable() { Unfocus(); }

}  // namespace fl
