/*
 * Hangs a pass on the backend that copies the window's pixels into this object; the pass captures
 * `this`, so the object must stay at its address while the backend can draw.
 */
#include "tests/support/FrameReadBack.h"

#include <epoxy/gl.h>

#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"

namespace fl::test {

void FrameReadBack::AttachTo(SdlBackend& backend) {
  backend.AddDrawPass([this](Engine&, const ScreenInfo& screen) {
    width = screen.width;
    height = screen.height;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glError = glGetError();
  });
}

}  // namespace fl::test
