#pragma once
// The composed frame of an offscreen window, read back after the backend's own drawing, for
// render tests.
#include <cstdint>
#include <vector>

namespace fl {
class SdlBackend;
}

namespace fl::test {

struct FrameReadBack {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // RGBA, rows from the bottom of the window up
  unsigned glError = 0;               // the GL error state right after the read

  // Adds the read-back as a draw pass of `backend`, after those it already has; the frame's
  // pixels are here after every drawn frame.
  void AttachTo(SdlBackend& backend);
};

}  // namespace fl::test
