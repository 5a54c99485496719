/*
 * Collects log entries in memory for as long as the object lives. Construction adds it to the
 * log's list, Log::Write then passes it each entry, and destruction removes it. It shares the
 * log's mutex, so counting and searching cannot overlap with recording.
 */
#include "platform/core/LogCapture.h"

#include <mutex>

namespace fl {

namespace detail {
// Defined in Log.cpp beside the log's own state.
void RegisterLogCapture(LogCapture* capture);
void UnregisterLogCapture(LogCapture* capture);
std::mutex& LogMutex();
}  // namespace detail

using detail::LogMutex;
using detail::RegisterLogCapture;
using detail::UnregisterLogCapture;

LogCapture::LogCapture() : LogCapture(false) {}

LogCapture::LogCapture(bool echo) : echo_(echo) { RegisterLogCapture(this); }

LogCapture::~LogCapture() { UnregisterLogCapture(this); }

const std::vector<LogEntry>& LogCapture::Entries() const { return entries_; }

int LogCapture::Count(LogLevel level) const {
  std::lock_guard lock(LogMutex());
  int n = 0;
  for (const auto& e : entries_) n += e.level == level ? 1 : 0;
  return n;
}

bool LogCapture::Contains(std::string_view substring) const {
  std::lock_guard lock(LogMutex());
  for (const auto& e : entries_)
    if (e.message.find(substring) != std::string::npos) return true;
  return false;
}

void LogCapture::Clear() {
  std::lock_guard lock(LogMutex());
  entries_.clear();
}

// Takes no lock because Log::Write calls it with the mutex held; locking here would deadlock. The
// text is copied since the view may not outlive the call.
void LogCapture::Record(LogLevel level, std::string_view message) {
  entries_.push_back(LogEntry{level, std::string(message)});
}

}  // namespace fl
