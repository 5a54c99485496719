#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/StorageFaults.h"

namespace fl {

// Files on disk and the folder where the game keeps its persistent data.
class Storage {
 public:
  // Overrides the data folder (the --data-dir option); an empty path removes the override.
  static void SetDataFolder(std::filesystem::path folder);
  // The override, else $XDG_DATA_HOME/fistline when that is an absolute path, else
  // $HOME/.local/share/fistline.
  static std::filesystem::path DataFolder();
  // The folder of the player's settings: the override, else $XDG_CONFIG_HOME/fistline when
  // that is an absolute path, else $HOME/.config/fistline.
  static std::filesystem::path ConfigFolder();
  // The folder of the log and the analytics log: the override, else $XDG_STATE_HOME/fistline
  // when that is an absolute path, else $HOME/.local/state/fistline.
  static std::filesystem::path StateFolder();
  // Creates the data folder and its parents if needed (0755 before the umask).
  static bool EnsureDataFolder(std::string* error = nullptr);
  // Creates a folder and its parents if needed (0755 before the umask).
  static bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);
  // Takes an advisory lock on the data folder, held until the process ends or
  // UnlockDataFolder; false, with a message, when another process holds it.
  static bool LockDataFolder(std::string* error = nullptr);
  static void UnlockDataFolder();

  static bool Exists(const std::filesystem::path& path);

  // Why a read gave nothing.
  enum class ReadProblem { None, Missing, NotRegular, TooLarge, Failed };
  // Larger than any file the game reads unless the caller says otherwise.
  static constexpr std::size_t kDefaultReadLimit = std::size_t{16} << 20;

  // Reads a whole regular file of at most maxBytes bytes. A FIFO, device or folder at the
  // path is not opened for reading (so it cannot block) and is reported as NotRegular.
  static std::optional<std::vector<std::uint8_t>> ReadAll(const std::filesystem::path& path,
                                                          std::string* error = nullptr,
                                                          std::size_t maxBytes = kDefaultReadLimit,
                                                          ReadProblem* problem = nullptr);
  static std::optional<std::string> ReadText(const std::filesystem::path& path, std::string* error = nullptr,
                                             std::size_t maxBytes = kDefaultReadLimit,
                                             ReadProblem* problem = nullptr);
  // "a FIFO", "a folder", "a device", ... for a path that is there but not a regular file;
  // empty for a regular file or nothing at all.
  static std::string KindOfNonRegular(const std::filesystem::path& path);

  // Replaces the target's contents all at once: after a failure or a crash the target
  // holds either the old bytes or the new ones, never a mix. The new file gets `mode`,
  // masked by the umask.
  static bool AtomicReplace(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                            std::string* error = nullptr, unsigned mode = 0644);
  static bool AtomicReplace(const std::filesystem::path& target, std::string_view text,
                            std::string* error = nullptr, unsigned mode = 0644);

  // Removes the temporary files that replaces of `target` by processes no longer running
  // left behind (a crash between open and rename leaves one); returns how many went.
  static int RemoveStaleTemporaries(const std::filesystem::path& target);

  // Renames a file, replacing any file at the destination.
  static bool Move(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::string* error = nullptr);

  // Installs a fault hook for tests; nullptr removes it. The hook is not owned.
  static void SetFaults(StorageFaults* faults);

  // Makes a finished replace durable past the file system, where that keeps files in memory
  // (the browser build copies them into the page's database). Called after every
  // successful replace with its target; false fails the replace with the hook's message.
  using FlushHook = bool (*)(const std::filesystem::path& target, std::string* error);
  // Installs the flush hook; nullptr removes it.
  static void SetFlushHook(FlushHook hook);
};

}  // namespace fl
