/*
 * Overwrites SDL's video driver variable for the whole process, then creates the window.
 */
#include "bench/BenchWindow.h"

#include <cstdlib>

#include "platform/core/LogCapture.h"

namespace fl::bench {

std::unique_ptr<fl::SdlBackend> OffscreenWindow(std::string* error, bool multisampleInSoftware) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  fl::SdlOptions options;
  options.width = 720;
  options.height = 1280;
  options.multisampleInSoftware = multisampleInSoftware;
  // Must be declared before Create runs; it is destroyed once the result is built.
  fl::LogCapture quiet;
  return fl::SdlBackend::Create(options, error);
}

}  // namespace fl::bench
