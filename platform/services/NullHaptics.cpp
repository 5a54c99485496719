#include "platform/services/NullHaptics.h"

namespace fl {

void NullHaptics::Pulse(int) {}

bool NullHaptics::Available() const { return false; }

}  // namespace fl
