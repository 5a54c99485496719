/*
 * Answers questions about input and the screen by asking whichever engine is current at the time
 * of the call, so an engine must be alive first.
 */
#include "platform/core/Input.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace fl {

const InputFrame& Input::Frame() { return Engine::Current().GetInput(); }
bool Input::PointerWentDown() { return Frame().pointerDown; }
bool Input::PointerWentUp() { return Frame().pointerUp; }
bool Input::PointerHeld() { return Frame().pointerHeld; }
Vec2 Input::PointerPosition() { return Frame().pointerPosition; }
bool Input::KeyWentDown(Key key) {
  const auto& keys = Frame().keysDown;
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}
// Refers to the string inside the engine's input frame, so copy text that must outlast the frame.
const std::string& Input::TextTyped() { return Frame().text; }

const ScreenInfo& Screen::Info() { return Engine::Current().GetScreen(); }
int Screen::Width() { return Info().width; }
int Screen::Height() { return Info().height; }
Rect Screen::SafeArea() { return Info().safeArea; }

}  // namespace fl
