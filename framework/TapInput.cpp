/*
 * Answers tap queries from the platform's input state, asking SA for the build type only when
 * Enter did not go down.
 */
#include "framework/TapInput.h"

#include "framework/SA.h"
#include "platform/core/Input.h"

namespace StandardAssets {

bool TapInput::KeyWentDown() {
  if (fl::Input::KeyWentDown(fl::Key::Enter)) return true;
  return !SA::IsDevelopment() && fl::Input::KeyWentDown(fl::Key::Space);
}

bool TapInput::WentDown() { return fl::Input::PointerWentDown() || KeyWentDown(); }

}  // namespace StandardAssets
