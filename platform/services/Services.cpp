/*
 * Holds one process-wide instance of each outside service, built by its getter on first use and
 * replaced by its setter. Nothing here locks, so callers must keep first use and replacement from
 * overlapping across threads.
 */
#include "platform/services/Services.h"

#include "platform/services/JsonLinesSink.h"
#include "platform/services/NullHaptics.h"

namespace fl {
namespace {

std::unique_ptr<AnalyticsService> g_analytics;
std::unique_ptr<AppEventService> g_appEvents;
std::unique_ptr<HapticsDevice> g_haptics;

}  // namespace

AnalyticsService& Services::Analytics() {
  if (!g_analytics) g_analytics = std::make_unique<JsonLinesSink>();
  return *g_analytics;
}

AppEventService& Services::AppEvents() {
  // This is a separate sink from the analytics one, though both default to the same file.
  if (!g_appEvents) g_appEvents = std::make_unique<JsonLinesSink>();
  return *g_appEvents;
}

HapticsDevice& Services::Haptics() {
  if (!g_haptics) g_haptics = std::make_unique<NullHaptics>();
  return *g_haptics;
}

// Replacing a service destroys the old one, so references from an earlier getter call must not be
// kept across a setter or ResetToDefaults.
void Services::SetAnalytics(std::unique_ptr<AnalyticsService> service) { g_analytics = std::move(service); }
void Services::SetAppEvents(std::unique_ptr<AppEventService> service) { g_appEvents = std::move(service); }
void Services::SetHaptics(std::unique_ptr<HapticsDevice> device) { g_haptics = std::move(device); }

void Services::ResetToDefaults() {
  g_analytics.reset();
  g_appEvents.reset();
  g_haptics.reset();
}

}  // namespace fl
