#pragma once

#include <string>
#include <vector>

#include "platform/services/AppEventService.h"

namespace fl {

// Keeps every app-event call in memory so tests can check what the game sent.
class RecordingAppEvents : public AppEventService {
 public:
  enum class CallKind { Initialize, Event };
  struct Call {
    CallKind kind;
    std::string appId;   // Initialize calls only
    std::string locale;  // Initialize calls only
    std::string name;    // Event calls only
    FieldMap params;     // Event calls only
  };

  void Initialize(std::string_view appId, std::string_view locale) override;
  void AppEvent(std::string_view name, const FieldMap& params) override;

  std::vector<Call> calls;
};

}  // namespace fl
