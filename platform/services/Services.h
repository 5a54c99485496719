#pragma once

#include <memory>

#include "platform/services/AnalyticsService.h"
#include "platform/services/AppEventService.h"
#include "platform/services/HapticsDevice.h"

namespace fl {

// Where the game finds its outside services; each is created on first use when none was set.
class Services {
 public:
  static AnalyticsService& Analytics();
  static AppEventService& AppEvents();
  static HapticsDevice& Haptics();

  // Installs a service; nullptr goes back to the default.
  static void SetAnalytics(std::unique_ptr<AnalyticsService> service);
  static void SetAppEvents(std::unique_ptr<AppEventService> service);
  static void SetHaptics(std::unique_ptr<HapticsDevice> device);

  // Back to the JSON-lines sinks and no haptics.
  static void ResetToDefaults();
};

}  // namespace fl
