/*
 * Looks a haptic kind up in a fixed table of pulse lengths and asks the page to vibrate; a kind
 * outside the table gives 0 and no call.
 */
#include "platform/backend/web/WebHaptics.h"

#include "platform/backend/web/WebLibrary.h"

namespace fl {

int WebHaptics::MillisecondsOf(int kind) {
  // selection, success, warning, failure, light, medium, heavy impact
  static constexpr int kMilliseconds[kKindCount] = {10, 30, 45, 60, 15, 30, 50};
  if (kind < 0 || kind >= kKindCount) return 0;
  return kMilliseconds[kind];
}

void WebHaptics::Pulse(int kind) {
  if (const int ms = MillisecondsOf(kind); ms > 0) fl_web_vibrate(ms);
}

bool WebHaptics::Available() const { return fl_web_can_vibrate(); }

}  // namespace fl
