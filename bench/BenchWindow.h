#pragma once
// The window of the drawn-frame benchmarks.
#include <memory>
#include <string>

#include "platform/backend/sdl/SdlBackend.h"

namespace fl::bench {

// A 720x1280 window on SDL's offscreen driver, always, so the figures are the software
// rasteriser's on any machine; `multisampleInSoftware` forces multisampling on there. Its
// start-up lines stay out of the benchmark's output. Null with the reason in `error`.
std::unique_ptr<fl::SdlBackend> OffscreenWindow(std::string* error, bool multisampleInSoftware = false);

}  // namespace fl::bench
