#pragma once

// The in-memory stand-ins for outside services that tests install through Services.
#include "platform/services/NullHaptics.h"
#include "platform/services/RecordingAnalytics.h"
#include "platform/services/RecordingAppEvents.h"
#include "platform/services/RecordingHaptics.h"
