#pragma once
// What a backend (window and devices, or headless) provides to the engine's frame.
#include "platform/core/FramePacing.h"
#include "platform/core/InputFrame.h"
#include "platform/core/Screen.h"

namespace fl {

class Engine;

class Backend {
 public:
  virtual ~Backend() = default;
  // Real seconds since the previous frame began (the first frame: one frame's worth).
  virtual double BeginFrame() = 0;
  // Fills this frame's input (the frame is cleared of last frame's edges first).
  virtual void PollInput(InputFrame& frame) = 0;
  virtual ScreenInfo Screen() const = 0;
  // The window was closed or the program was asked to stop.
  virtual bool QuitRequested() const = 0;
  // Draws the frame and shows it.
  virtual void Draw(Engine& engine) = 0;
  // Waits for the next frame according to the pacing.
  virtual void EndFrame(const FramePacing& pacing) = 0;
};

}  // namespace fl
