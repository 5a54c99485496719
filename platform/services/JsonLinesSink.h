#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/services/AnalyticsService.h"
#include "platform/services/AppEventService.h"

namespace fl {

// The default analytics and app-event destination: appends one JSON object per call to
// analytics.jsonl in the state folder, fields in the order they were given.
class JsonLinesSink : public AnalyticsService, public AppEventService {
 public:
  // An empty file means <state folder>/analytics.jsonl, looked up at each call.
  explicit JsonLinesSink(std::filesystem::path file = {});

  void Initialize() override;
  void ProgressionEvent(ProgressionStatus status, std::string_view name) override;
  void DesignEvent(std::string_view name, const FieldMap& fields) override;

  void Initialize(std::string_view appId, std::string_view locale) override;
  void AppEvent(std::string_view name, const FieldMap& params) override;

  std::filesystem::path File() const;

  // The file is rotated past this size, keeping one older generation (name.1).
  static constexpr long long kMaxFileBytes = 8LL << 20;
  // While the disk has less free space than this, events are not written, so the analytics
  // log never takes the room the save needs.
  static constexpr long long kKeepFreeBytes = 1LL << 20;
  // Frees the room the file at `file` takes for a write that matters more (the save):
  // removes its older generation and empties it. Returns whether anything was freed.
  static bool GiveWay(const std::filesystem::path& file);

 private:
  void Append(const nlohmann::ordered_json& line);

  std::filesystem::path file_;
  // Set after a failed write so a broken disk gives one warning, not one per event.
  bool warned_ = false;
};

}  // namespace fl
