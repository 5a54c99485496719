#pragma once
// How fast frames are produced: a target rate and the vertical sync flag.
namespace fl {

struct FramePacing {
  int targetFrameRate = 60;  // 0 or below: as fast as possible
  bool verticalSync = false;
  // The game stands still (paused): frames are drawn only when something changed.
  bool idle = false;
  // Set by the engine for the wait after a frame: nothing is to be drawn, so the backend may
  // wait for input (up to a tenth of a second) instead of pacing the next frame.
  bool waitForInput = false;
};

}  // namespace fl
