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

// The engine log: writes each entry, with the time, to stderr (warnings and errors only,
// unless verbose), an optional log file (everything) and any live captures.
class Log {
 public:
  // The log file is rotated past this size, keeping one older generation (name.1).
  static constexpr long long kMaxFileBytes = 4LL << 20;
  // While the file's disk has less free space than this, lines are not written to the file,
  // so the log never takes the room the save needs.
  static constexpr long long kKeepFreeBytes = 1LL << 20;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  // Safe to call from a second thread (the audio thread may log).
  static void Write(LogLevel level, std::string_view message);
  // Appends to this file from now on, creating its folders; an empty path closes it. Only a
  // regular file is opened, and a symbolic link at the path is not followed.
  static void SetFile(const std::filesystem::path& path);
  // Turns the stderr copy on or off (on by default).
  static void SetStderr(bool on);
  // With verbose on, information lines go to stderr too (off by default).
  static void SetVerbose(bool on);
  // Frees the room the log file takes for a write that matters more (the save): removes the
  // older generation and empties the file. Returns whether anything was freed.
  static bool GiveWay();
  // "2026-12-24T20:34:47.123Z": the time stamp each line starts with.
  static std::string TimeStamp();
};

}  // namespace fl
