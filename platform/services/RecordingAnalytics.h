#pragma once

#include <string>
#include <vector>

#include "platform/services/AnalyticsService.h"

namespace fl {

// Keeps every analytics call in memory so tests can check what the game sent.
class RecordingAnalytics : public AnalyticsService {
 public:
  enum class CallKind { Initialize, Progression, Design };
  struct Call {
    CallKind kind;
    ProgressionStatus status;  // Progression calls only
    std::string name;
    FieldMap fields;  // Design calls only
  };

  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view name) override;
  void DesignEvent(std::string_view name, const FieldMap& fields) override;

  std::vector<Call> calls;
};

}  // namespace fl
