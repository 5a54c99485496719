/*
 * Formats log entries and sends them to the live captures, stderr and an append-only file, all
 * through one shared state guarded by one mutex. An entry reaches the captures first, then stderr
 * if wanted, then the file, which is rotated when full and paused while its disk is short of room.
 * The file helpers expect the lock to be held already, and the mutex is not recursive, so code
 * under it must not call the public log functions.
 */
#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/core/AppendFile.h"
#include "platform/core/LogCapture.h"

namespace fl {
namespace {

// An fd of -1 means no file is open. The captures are borrowed pointers, so each must be
// unregistered before it dies.
struct LogState {
  std::mutex mutex;
  int fd = -1;
  std::filesystem::path path;
  long long size = 0;
  bool toStderr = true;
  bool verbose = false;
  // The file's disk is nearly full: lines wait until there is room again.
  bool paused = false;
  std::vector<LogCapture*> captures;
};

// Built on first use, so logging also works while other static objects are being constructed.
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

std::string Line(LogLevel level, std::string_view message) {
  std::string line = Log::TimeStamp();
  line += ' ';
  line += Prefix(level);
  line += message;
  line += '\n';
  return line;
}

// Opens a log file for appending (see appendfile::Open); the failure names the file.
int OpenLogFile(const std::filesystem::path& path, std::string* failure) {
  std::string reason;
  const int fd = appendfile::Open(path, &reason);
  if (fd < 0) *failure = "could not open log file " + path.string() + ": " + reason;
  return fd;
}

// With the lock held: moves a full file to its older generation and starts a new one.
void Rotate(LogState& s) {
  ::close(s.fd);
  s.fd = -1;
  std::error_code ec;
  // A failed rename is tolerated: the same file is reopened with its real size, so the next line
  // tries to rotate again.
  std::filesystem::rename(s.path, appendfile::OlderGeneration(s.path), ec);
  std::string failure;
  s.fd = OpenLogFile(s.path, &failure);
  s.size = s.fd >= 0 ? appendfile::Size(s.fd) : 0;
  // Goes straight to stderr because Log::Write would lock the mutex this thread already holds.
  if (s.fd < 0 && s.toStderr) std::fputs(Line(LogLevel::Warning, failure).c_str(), stderr);
}

void WriteToFile(LogState& s, const std::string& line) {
  if (s.fd < 0) return;
  if (!appendfile::RoomOnDisk(s.fd, Log::kKeepFreeBytes)) {
    // The paused flag limits this warning to one per shortage, not one per line.
    if (!s.paused && s.toStderr)
      std::fputs(
          Line(LogLevel::Warning, "the disk of the log file is nearly full; the log file waits for room")
              .c_str(),
          stderr);
    s.paused = true;
    return;
  }
  s.paused = false;
  // With a limit of 4194304 bytes and 4194250 used, a 54-byte line still fits and a 55-byte line
  // rotates first. An empty file is never rotated, so an oversized line is still written.
  if (s.size + static_cast<long long>(line.size()) > Log::kMaxFileBytes && s.size > 0) Rotate(s);
  // Rotation may have failed to open the new file.
  if (s.fd < 0) return;
  if (appendfile::WriteAll(s.fd, line)) s.size += static_cast<long long>(line.size());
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

std::string Log::TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder is the part below one second: 5123 ms gives 123, printed as ".123Z".
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms));
  return text;
}

void Log::Info(std::string_view message) { Write(LogLevel::Info, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // One capture without echo is enough to keep the entry off stderr; the other captures and the
  // file still get it.
  bool silenced = false;
  for (LogCapture* capture : s.captures) {
    capture->Record(level, message);
    if (!capture->echo_) silenced = true;
  }
  const bool toStderr = s.toStderr && !silenced && (s.verbose || level != LogLevel::Info);
  // Skips the formatting when the line has nowhere to go.
  if (!toStderr && s.fd < 0) return;
  const std::string line = Line(level, message);
  if (toStderr) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  WriteToFile(s, line);
}

void Log::SetFile(const std::filesystem::path& path) {
  auto& s = State();
  // The file is opened before taking the lock, so other threads can keep logging meanwhile. If
  // opening fails, the previous file is still closed and file logging stops.
  int opened = -1;
  std::string failure;
  if (!path.empty()) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    opened = OpenLogFile(path, &failure);
  }
  {
    std::lock_guard lock(s.mutex);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = opened;
    s.path = opened >= 0 ? path : std::filesystem::path();
    s.size = opened >= 0 ? appendfile::Size(opened) : 0;
    s.paused = false;
  }
  // Reported only after the lock is released, since Write takes it again.
  if (!failure.empty()) Write(LogLevel::Warning, failure);
}

void Log::SetStderr(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

void Log::SetVerbose(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.verbose = on;
}

bool Log::GiveWay() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  if (s.fd < 0) return false;
  bool freed = ::unlink(appendfile::OlderGeneration(s.path).c_str()) == 0;
  if (s.size > 0 || appendfile::Size(s.fd) > 0) {
    // Emptying through the open descriptor keeps the file in use, so logging carries on from its
    // start.
    if (::ftruncate(s.fd, 0) == 0) freed = true;
    s.size = 0;
  }
  return freed;
}

}  // namespace fl
