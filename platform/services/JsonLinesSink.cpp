/*
 * Turns each analytics or app-event call into one JSON object and appends it as a line to a file.
 * The public calls build the object, Append picks the path and reports failures, and AppendLine
 * does the file work: open, check disk room, rotate, write, close. Several sinks may share one
 * file, so a process-wide mutex covers the append and GiveWay, and the "service" field tells their
 * lines apart.
 */
#include "platform/services/JsonLinesSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/content/Storage.h"
#include "platform/core/AppendFile.h"
#include "platform/core/Log.h"

namespace fl {
namespace {

// Makes the size check, rotation and write one step for all sinks in the process. It is not
// recursive, so nothing AppendLine calls may call GiveWay.
std::mutex g_appendMutex;

const char* StatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
  }
  return "Unknown";
}

nlohmann::ordered_json ToJson(const FieldMap& fields) {
  // Starts as an object because a default-constructed value is null, and an empty map would then
  // be written as null instead of {}.
  auto object = nlohmann::ordered_json::object();
  // A repeated key keeps its first position but takes the last value: score 1 then score 2 gives
  // one "score" of 2.
  for (const auto& [key, value] : fields) {
    if (const int* i = std::get_if<int>(&value))
      object[key] = *i;
    else if (const std::string* s = std::get_if<std::string>(&value))
      object[key] = *s;
    else
      object[key] = nullptr;
  }
  return object;
}

// Appends the whole line or reports why not; rotates a full file first.
bool AppendLine(const std::filesystem::path& file, const std::string& line, std::string* error) {
  // Errors put in ec are not checked; the opens that follow decide whether the line can be
  // written.
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string reason;
  int fd = appendfile::Open(file, &reason);
  if (fd < 0) {
    *error = "open: " + reason;
    return false;
  }
  if (!appendfile::RoomOnDisk(fd, JsonLinesSink::kKeepFreeBytes)) {
    ::close(fd);
    *error = "the disk is nearly full; the room is kept for the save";
    return false;
  }
  const long long size = appendfile::Size(fd);
  // An empty file is never rotated, so a single line longer than the limit is still written.
  // Otherwise the new line counts too: 8388600 bytes plus a 20-byte line passes 8388608 and
  // rotates first.
  if (size > 0 && size + static_cast<long long>(line.size()) > JsonLinesSink::kMaxFileBytes) {
    ::close(fd);
    // The descriptor would follow the renamed file, hence the close before and the fresh open
    // after. The rename replaces an existing older generation; if it fails, the line goes to the
    // same file past the limit.
    std::filesystem::rename(file, appendfile::OlderGeneration(file), ec);
    fd = appendfile::Open(file, &reason);
    if (fd < 0) {
      *error = "open: " + reason;
      return false;
    }
  }
  if (!appendfile::WriteAll(fd, line, &reason)) {
    *error = "write: " + reason;
    ::close(fd);
    return false;
  }
  // A close can report a write error that was delayed until then, so it counts as a failed append.
  if (::close(fd) != 0) {
    *error = "close: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

JsonLinesSink::JsonLinesSink(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path JsonLinesSink::File() const {
  if (!file_.empty()) return file_;
  std::filesystem::path folder = Storage::StateFolder();
  return folder.empty() ? std::filesystem::path() : folder / "analytics.jsonl";
}

void JsonLinesSink::Append(const nlohmann::ordered_json& line) {
  std::filesystem::path file = File();
  std::string error;
  bool ok = false;
  if (file.empty()) {
    error = "no data folder";
  } else {
    std::lock_guard lock(g_appendMutex);
    // Replacing bad UTF-8 keeps a stray byte in a name from failing the whole line.
    ok = AppendLine(file, line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n",
                    &error);
  }
  // One warning per file while it fails, however many sinks write to it.
  static std::mutex warnedMutex;
  // The set is shared by all sinks and warned_ belongs to one; both are guarded by warnedMutex, as
  // the append lock is already released here.
  static std::set<std::string> warned;
  std::lock_guard lock(warnedMutex);
  // A success clears both marks, so a later failure warns again. A sink that has warned stays
  // silent until one of its own writes succeeds.
  if (ok) {
    warned_ = false;
    warned.erase(file.string());
  } else if (!warned_ && warned.insert(file.string()).second) {
    warned_ = true;
    Log::Warning("analytics events are not being saved to " + file.string() + " (" + error + ")");
  }
}

bool JsonLinesSink::GiveWay(const std::filesystem::path& file) {
  if (file.empty()) return false;
  std::lock_guard lock(g_appendMutex);
  bool freed = ::unlink(appendfile::OlderGeneration(file).c_str()) == 0;
  // Emptied through a descriptor that follows no link and touches only a regular file.
  std::string error;
  // O_NONBLOCK keeps the open from hanging when the path is a pipe with no reader.
  int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) == 0)
      freed = true;
    ::close(fd);
  }
  return freed;
}

void JsonLinesSink::Initialize() {
  nlohmann::ordered_json line;
  line["service"] = "analytics";
  line["call"] = "initialize";
  Append(line);
}

void JsonLinesSink::ProgressionEvent(ProgressionStatus status, std::string_view name) {
  nlohmann::ordered_json line;
  line["service"] = "analytics";
  line["call"] = "progression";
  line["status"] = StatusName(status);
  line["name"] = std::string(name);
  Append(line);
}

void JsonLinesSink::DesignEvent(std::string_view name, const FieldMap& fields) {
  nlohmann::ordered_json line;
  line["service"] = "analytics";
  line["call"] = "design";
  line["name"] = std::string(name);
  line["fields"] = ToJson(fields);
  Append(line);
}

void JsonLinesSink::Initialize(std::string_view appId, std::string_view locale) {
  nlohmann::ordered_json line;
  line["service"] = "appEvents";
  line["call"] = "initialize";
  line["appId"] = std::string(appId);
  line["locale"] = std::string(locale);
  Append(line);
}

void JsonLinesSink::AppEvent(std::string_view name, const FieldMap& params) {
  nlohmann::ordered_json line;
  line["service"] = "appEvents";
  line["call"] = "event";
  line["name"] = std::string(name);
  line["params"] = ToJson(params);
  Append(line);
}

}  // namespace fl
