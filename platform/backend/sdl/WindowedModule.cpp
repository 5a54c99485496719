#include "platform/backend/sdl/WindowedModule.h"

#include "platform/backend/sdl/SdlAudioOutput.h"
#include "platform/backend/sdl/SdlHaptics.h"

extern "C" const fl::WindowedModule* FlWindowedModule() {
  static const fl::WindowedModule module = [] {
    fl::WindowedModule m;
    m.version = FL_VERSION;
    m.backendSize = sizeof(fl::SdlBackend);
    m.create = &fl::SdlBackend::Create;
    m.setScreenshot = [](fl::SdlBackend& backend, const std::filesystem::path& path, std::int64_t frame) {
      backend.SetScreenshot(path, frame);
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
