#pragma once
// A one-line text entry: focus by clicking it, type, Backspace deletes, Enter submits.
#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/PointerHandler.h"

namespace fl {

class Text;

// Sits on a control whose object (or a child) has a catching element, usually an Image. A
// click focuses it; while focused, text typed this frame is appended (filtered by the content
// type and cut at the character limit), Backspace removes the last character, and Enter or a
// press outside the field ends the edit and unfocuses it. The value is shown by the text
// component; the placeholder is enabled only while the value is empty. The two Texts are not
// owned: whoever removes them clears them here first.
class InputField : public Component, public PointerHandler {
 public:
  enum class ContentType { Standard, IntegerNumber };

  const std::string& Value() const { return value_; }
  // Sets the value (filtered and cut like typing) without firing onValueChanged.
  void SetValue(const std::string& value);
  // Characters (codepoints) at most; 0 = no limit.
  int CharacterLimit() const { return characterLimit_; }
  void SetCharacterLimit(int limit);
  // IntegerNumber accepts digits and one leading minus sign.
  ContentType Content() const { return contentType_; }
  void SetContent(ContentType type);

  fl::Text* TextComponent() const { return text_; }
  void SetTextComponent(fl::Text* text);
  fl::Text* Placeholder() const { return placeholder_; }
  void SetPlaceholder(fl::Text* placeholder);

  bool IsFocused() const { return focused_; }
  void Focus();
  // Ends the edit (onEndEdit with the value) if focused.
  void Unfocus();

  // Whether the renderer shows the caret now: while focused, on for one blink period, off for
  // the next, in real time from the moment of focus.
  bool CaretVisible() const;
  float CaretBlinkPeriod() const { return blinkPeriod_; }
  void SetCaretBlinkPeriod(float seconds) { blinkPeriod_ = seconds > 0.0f ? seconds : 0.5f; }

  // After each edit by typing or Backspace.
  std::function<void(const std::string&)> onValueChanged;
  // When an edit ends (Enter, a press elsewhere, the field being disabled).
  std::function<void(const std::string&)> onEndEdit;

  void OnPointerClick(const PointerEvent& event) override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  // Appends what may be appended of `typed`; true if the value changed.
  bool Append(std::string_view typed);
  void Refresh();

  std::string value_;
  int characterLimit_ = 0;
  ContentType contentType_ = ContentType::Standard;
  fl::Text* text_ = nullptr;
  fl::Text* placeholder_ = nullptr;
  bool focused_ = false;
  double focusTime_ = 0.0;
  float blinkPeriod_ = 0.5f;
};

}  // namespace fl
