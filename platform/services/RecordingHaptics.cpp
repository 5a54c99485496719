#include "platform/services/RecordingHaptics.h"

namespace fl {

void RecordingHaptics::Pulse(int kind) { pulses.push_back(kind); }

bool RecordingHaptics::Available() const { return available; }

}  // namespace fl
