#pragma once

#include <string_view>

#include "platform/services/FieldValue.h"

namespace fl {

// Stage of a progression event; the numbers are what the analytics side expects.
enum class ProgressionStatus { Start = 1, Complete = 2, Fail = 3 };

// Where gameplay analytics go.
class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void Initialize() = 0;
  virtual void ProgressionEvent(ProgressionStatus status, std::string_view name) = 0;
  virtual void DesignEvent(std::string_view name, const FieldMap& fields) = 0;
};

}  // namespace fl
