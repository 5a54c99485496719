#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fl {

// How serious a log entry is.
enum class LogLevel { Info, Warning, Error };

// One recorded log line: its level and text.
struct LogEntry {
  LogLevel level;
  std::string message;
};

// The engine log: writes each entry to stderr, an optional log file and any live captures.
class Log {
 public:
  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  // Safe to call from a second thread (the audio thread may log).
  static void Write(LogLevel level, std::string_view message);
  // Appends to this file from now on, creating its folders; an empty path closes it.
  static void SetFile(const std::filesystem::path& path);
  // Turns the stderr copy on or off (on by default).
  static void SetStderr(bool on);
};

}  // namespace fl
