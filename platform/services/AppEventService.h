#pragma once

#include <string_view>

#include "platform/services/FieldValue.h"

namespace fl {

// Where app events for the social network's advertising side go.
class AppEventService {
 public:
  virtual ~AppEventService() = default;
  virtual void Initialize(std::string_view appId, std::string_view locale) = 0;
  virtual void AppEvent(std::string_view name, const FieldMap& params) = 0;
};

}  // namespace fl
