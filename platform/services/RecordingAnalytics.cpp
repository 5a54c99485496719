#include "platform/services/RecordingAnalytics.h"

namespace fl {

void RecordingAnalytics::Initialize() {
  calls.push_back(Call{CallKind::Initialize, ProgressionStatus::Start, {}, {}});
}

void RecordingAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view name) {
  calls.push_back(Call{CallKind::Progression, status, std::string(name), {}});
}

void RecordingAnalytics::DesignEvent(std::string_view name, const FieldMap& fields) {
  calls.push_back(Call{CallKind::Design, ProgressionStatus::Start, std::string(name), fields});
}

}  // namespace fl
