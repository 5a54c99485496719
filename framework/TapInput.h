#pragma once
// The player's tap: the pointer going down, or on a keyboard Enter, and Space in a release
// build (a development build keeps Space for its money key).
namespace StandardAssets {

class TapInput {
 public:
  // A tap in this frame.
  static bool WentDown();
  // A tap key (not the pointer) in this frame.
  static bool KeyWentDown();
};

}  // namespace StandardAssets
