#pragma once
// One sound that was started, as the recorder keeps it.
#include <cstdint>
#include <string>

namespace fl {

struct PlayedSound {
  std::string clip;
  float volume = 1.0f;  // source volume × the play's volume scale
  float pitch = 1.0f;
  std::int64_t frame = 0;  // the engine's frame count when it started (0 without an engine)
  bool oneShot = true;
};

}  // namespace fl
