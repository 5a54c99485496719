#pragma once

// The in-memory stand-ins for outside services that tests install through Services.
#include "platform/NullHaptics.h"
#include "platform/RecordingAnalytics.h"
#include "platform/RecordingAppEvents.h"
#include "platform/RecordingHaptics.h"
