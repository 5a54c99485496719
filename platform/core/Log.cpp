#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/core/LogCapture.h"

namespace fl {
namespace {

struct LogState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool toStderr = true;
  std::vector<LogCapture*> captures;
};

LogState& State() {
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "[info] ";
    case LogLevel::Warning:
      return "[warning] ";
    case LogLevel::Error:
      return "[error] ";
  }
  return "[info] ";
}

void WriteLine(std::FILE* out, LogLevel level, std::string_view message) {
  std::fputs(Prefix(level), out);
  std::fwrite(message.data(), 1, message.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

}  // namespace

namespace detail {

// Captures register themselves here; kept out of the public header.
void RegisterLogCapture(LogCapture* capture) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(capture);
}

void UnregisterLogCapture(LogCapture* capture) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), capture), s.captures.end());
}

std::mutex& LogMutex() { return State().mutex; }

}  // namespace detail

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  bool silenced = false;
  for (LogCapture* capture : s.captures) {
    capture->Record(level, message);
    if (!capture->echo_) silenced = true;
  }
  if (s.toStderr && !silenced) WriteLine(stderr, level, message);
  if (s.file) WriteLine(s.file, level, message);
}

void Log::SetFile(const std::filesystem::path& path) {
  auto& s = State();
  std::FILE* opened = nullptr;
  std::string failure;
  if (!path.empty()) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    opened = std::fopen(path.c_str(), "a");
    if (!opened) failure = "could not open log file " + path.string();
  }
  {
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = opened;
  }
  if (!failure.empty()) Write(LogLevel::Warning, failure);
}

void Log::SetStderr(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

}  // namespace fl
