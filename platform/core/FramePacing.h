#pragma once
// How fast frames are produced: a target rate and the vertical sync flag.
namespace fl {

struct FramePacing {
  int targetFrameRate = 60;  // 0 or below: as fast as possible
  bool verticalSync = false;
};

}  // namespace fl
