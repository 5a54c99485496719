#pragma once
// The windowed backend as the program loads it: the window, its GL drawing, the sound device
// and the haptics are built into a module of their own (fistline-window.so), which the
// program opens only when it runs in a window, so that a headless run never loads SDL and
// the window system's libraries. The module takes the engine from the program that loads
// it; the program reaches the module only through this table.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/sdl/SdlBackend.h"

namespace fl {

class AudioOutput;
class HapticsDevice;

struct WindowedModule {
  // The version the module was built for and the size of the options it takes, which must
  // match the program's: a module left from another build is refused rather than called.
  const char* version = "";
  std::size_t optionsSize = 0;

  // SdlBackend::Create. The program sees only the Backend: the backend's own type stays in
  // the module.
  std::unique_ptr<Backend> (*create)(const SdlOptions& options, std::string* error) = nullptr;
  // SdlBackend::SetScreenshot and ScreenshotWritten, for a backend `create` made.
  void (*setScreenshot)(Backend& backend, const std::filesystem::path& path, std::int64_t frame) = nullptr;
  bool (*screenshotWritten)(const Backend& backend) = nullptr;
  // SdlBackend::ShowMessage.
  bool (*showMessage)(const std::string& title, const std::string& text) = nullptr;
  // The haptics device and the sound device's output.
  std::unique_ptr<HapticsDevice> (*makeHaptics)() = nullptr;
  std::unique_ptr<AudioOutput> (*makeAudioOutput)() = nullptr;
};

// The name the module's table is looked up by.
inline constexpr const char* kWindowedModuleEntry = "FlWindowedModule";

}  // namespace fl

// The module's table, filled for the version it was built with.
extern "C" const fl::WindowedModule* FlWindowedModule();
