#pragma once

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace fl {

// Authored content looked up by resource name ("SettingsData", "Levels/Level 7") in the
// content folder.
class Resources {
 public:
  // A content file larger than this is not read (the largest shipped is under 30 KB).
  static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

  // Overrides the content folder; an empty path returns to the default.
  static void SetContentFolder(std::filesystem::path folder);
  // The override, else $FISTLINE_CONTENT when set, else content/ beside the program
  // (ProgramFiles::Root): <prefix>/share/fistline/content installed, <build>/content built.
  static std::filesystem::path ContentFolder();

  // True for a name that stays inside the content folder: not empty, no "..", not
  // starting with '/'.
  static bool IsValidName(std::string_view name);
  // The file a name refers to (<content>/<name>.json), or nothing for an invalid name.
  static std::optional<std::filesystem::path> PathOf(std::string_view name);

  static bool Exists(std::string_view name);
  // Reads and parses <content>/<name>.json; on failure says which file and why. Safe to
  // call from several threads.
  static std::optional<nlohmann::json> LoadJson(std::string_view name, std::string* error);

  // Starts reading and parsing every content file on a few worker threads, so that the
  // loads that follow (the game scene is built from most of them) find them ready. Each
  // file read ahead serves the first load of it, when the file has not changed since;
  // later loads read it again. A load of a file no worker has begun reads it itself, so
  // no load waits longer than reading its own file. Again for the same folder does nothing.
  static void ReadAheadAll();
  // How many files read ahead are still waiting for their first load.
  static int ReadAheadWaiting();
};

}  // namespace fl
