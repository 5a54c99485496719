#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Log.h"

namespace fl {

// Records every log entry written while it is alive; captures nest, and by default a
// capture keeps the entries off stderr.
class LogCapture {
 public:
  LogCapture();
  explicit LogCapture(bool echo);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& Entries() const;
  int Count(LogLevel level) const;
  bool Contains(std::string_view substring) const;
  void Clear();

 private:
  friend class Log;
  // Called by the log with its lock held.
  void Record(LogLevel level, std::string_view message);

  std::vector<LogEntry> entries_;
  bool echo_ = false;
};

}  // namespace fl
