#include "platform/services/RecordingAppEvents.h"

namespace fl {

void RecordingAppEvents::Initialize(std::string_view appId, std::string_view locale) {
  calls.push_back(Call{CallKind::Initialize, std::string(appId), std::string(locale), {}, {}});
}

void RecordingAppEvents::AppEvent(std::string_view name, const FieldMap& params) {
  calls.push_back(Call{CallKind::Event, {}, {}, std::string(name), params});
}

}  // namespace fl
