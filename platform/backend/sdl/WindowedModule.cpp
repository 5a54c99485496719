/*
 * Fills the table of plain function pointers through which the loading program makes and drives
 * the windowed backend, the haptics and the sound output. The table is built once, on the first
 * call, and is static, so callers must not free it.
 */
#include "platform/backend/sdl/WindowedModule.h"

#include "platform/backend/sdl/SdlAudioOutput.h"
#include "platform/backend/sdl/SdlHaptics.h"

extern "C" const fl::WindowedModule* FlWindowedModule() {
  static const fl::WindowedModule module = [] {
    fl::WindowedModule m;
    m.version = FL_VERSION;
    m.optionsSize = sizeof(fl::SdlOptions);
    m.create = [](const fl::SdlOptions& options, std::string* error) -> std::unique_ptr<fl::Backend> {
      return fl::SdlBackend::Create(options, error);
    };
    m.setScreenshot = [](fl::Backend& backend, const std::filesystem::path& path, std::int64_t frame) {
      // The cast is unchecked, so the backend must be one that `create` returned.
      static_cast<fl::SdlBackend&>(backend).SetScreenshot(path, frame);
    };
    m.screenshotWritten = [](const fl::Backend& backend) {
      return static_cast<const fl::SdlBackend&>(backend).ScreenshotWritten();
    };
    m.showMessage = &fl::SdlBackend::ShowMessage;
    m.makeHaptics = []() -> std::unique_ptr<fl::HapticsDevice> { return std::make_unique<fl::SdlHaptics>(); };
    m.makeAudioOutput = []() -> std::unique_ptr<fl::AudioOutput> {
      return std::make_unique<fl::SdlAudioOutput>();
    };
    return m;
  }();
  return &module;
}
