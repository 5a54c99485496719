/*
 * Finds the per-user folders, reads regular files up to a size limit and replaces files so that a
 * crash leaves the old or the new contents. A replace writes a temporary file beside the target,
 * flushes it, renames it over the target, flushes the folder and then calls the flush hook if one
 * is set. ReadText goes through ReadAll, and Move falls back on ReadAll and AtomicReplace when a
 * rename cannot cross file systems. The folder override and the lock descriptor each have a mutex,
 * while the fault and flush hooks are atomic pointers. LockDataFolder opens the folder but does
 * not create it, so EnsureDataFolder comes first.
 */
#include "platform/content/Storage.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

namespace fl {
namespace fs = std::filesystem;
namespace {

// Guards g_dataFolderOverride, which one thread may set while another is working out a folder.
std::mutex g_folderMutex;
fs::path g_dataFolderOverride;
std::atomic<StorageFaults*> g_faults{nullptr};
std::atomic<Storage::FlushHook> g_flushHook{nullptr};
std::mutex g_lockMutex;
// The open descriptor is what holds the folder lock; -1 means this process does not hold it.
int g_lockFd = -1;

// Temporary names are per process, so two replaces of one target in this process take
// turns instead of writing the same temporary file.
std::mutex g_inFlightMutex;
std::condition_variable g_inFlightDone;
std::set<std::string> g_inFlight;

// Claims one temporary path for the guard's lifetime. The constructor blocks while another guard
// has the same key, so a thread that already holds a key must not claim it again: it would wait
// for itself.
class InFlightGuard {
 public:
  explicit InFlightGuard(std::string key) : key_(std::move(key)) {
    std::unique_lock lock(g_inFlightMutex);
    // The wait lets go of the mutex while it sleeps and tests the set again on each wake-up, so
    // waking for another key's release does no harm.
    g_inFlightDone.wait(lock, [&] { return g_inFlight.count(key_) == 0; });
    g_inFlight.insert(key_);
  }
  ~InFlightGuard() {
    {
      std::lock_guard lock(g_inFlightMutex);
      g_inFlight.erase(key_);
    }
    // Waiters for different keys share this one condition variable, so waking a single one might
    // pick a thread whose key is still taken.
    g_inFlightDone.notify_all();
  }
  InFlightGuard(const InFlightGuard&) = delete;
  InFlightGuard& operator=(const InFlightGuard&) = delete;

 private:
  std::string key_;
};

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Gives 0, meaning carry on, when no hook is installed; otherwise the hook's errno value.
int Inject(StorageStep step) {
  StorageFaults* faults = g_faults.load();
  return faults ? faults->Inject(step) : 0;
}

// Takes HOME when it is an absolute path, else the password database's entry for the real user.
// The result is empty when neither gives a folder, and callers must check for that.
fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home && fs::path(home).is_absolute()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

// The temporary file a replace of the target named `name` by process `pid` writes; keep
// RemoveStaleTemporaries in step with it.
std::string TemporaryName(const std::string& name, long pid) {
  return "." + name + ".tmp-" + std::to_string(pid);
}

// A write may take fewer bytes than asked, so this goes on from where the last one stopped. `err`
// is set only on failure, and a size of 0 succeeds without a write.
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size, int* err) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    // No progress and no errno: reported as an I/O error, since trying again could loop forever.
    if (n == 0) {
      *err = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void Storage::SetDataFolder(fs::path folder) {
  std::lock_guard lock(g_folderMutex);
  g_dataFolderOverride = std::move(folder);
}

namespace {

// The override, else $<variable>/fistline when absolute, else $HOME/<fallback>/fistline.
fs::path XdgFolder(const char* variable, const fs::path& fallback) {
  {
    // The inner block gives the mutex back before the environment is looked up.
    std::lock_guard lock(g_folderMutex);
    // An override stands for the data, config and state folders alike, so all three are then the
    // same folder.
    if (!g_dataFolderOverride.empty()) return g_dataFolderOverride;
  }
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "fistline";
  fs::path home = HomeFolder();
  if (home.empty()) return {};
  return home / fallback / "fistline";
}

}  // namespace

fs::path Storage::DataFolder() { return XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share"); }

fs::path Storage::ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

fs::path Storage::StateFolder() { return XdgFolder("XDG_STATE_HOME", fs::path(".local") / "state"); }

bool Storage::EnsureDataFolder(std::string* error) { return EnsureFolder(DataFolder(), error); }

// Works through the path part by part: for /home/ann/data it tries /, /home, /home/ann and
// /home/ann/data. Folders made before a failure are left in place.
bool Storage::EnsureFolder(const fs::path& folder, std::string* error) {
  if (folder.empty()) {
    SetError(error, "no data folder: HOME is not set and no folder was given");
    return false;
  }
  std::error_code ec;
  // Each missing folder from the top down, 0755 before the umask.
  fs::path built;
  for (const fs::path& part : folder) {
    built /= part;
    // A folder that is there already will do, whatever mkdir says of it (some file systems
    // answer EINVAL for the root rather than EEXIST).
    if (::mkdir(built.c_str(), 0755) != 0) {
      // Saved at once, because the is_directory call below may change errno.
      const int err = errno;
      if (err != EEXIST && !fs::is_directory(built, ec)) {
        SetError(error, "cannot create data folder " + folder.string() + ": " + ErrnoText(err));
        return false;
      }
    }
  }
  // EEXIST is also the answer when a plain file has the name, so the loop can end without a folder
  // at the path. This check catches that.
  if (!fs::is_directory(folder, ec)) {
    SetError(error, "data folder " + folder.string() + " is not a folder");
    return false;
  }
  return true;
}

// Calling this again while the lock is held succeeds without a second lock.
bool Storage::LockDataFolder(std::string* error) {
  const fs::path folder = DataFolder();
  std::lock_guard lock(g_lockMutex);
  if (g_lockFd >= 0) return true;
  // Close-on-exec matters here: a flock belongs to the open file, so a program started from this
  // process would otherwise keep the folder locked after we let go.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot open the data folder " + folder.string() + ": " + ErrnoText(errno));
    return false;
  }
  int rc;
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the other
  // process.
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Kept before close can overwrite it; the message depends on which error it was.
    const int err = errno;
    ::close(fd);
    SetError(error, err == EWOULDBLOCK
                        ? "the data folder " + folder.string() + " is in use by another fistline"
                        : "cannot lock the data folder " + folder.string() + ": " + ErrnoText(err));
    return false;
  }
  g_lockFd = fd;
  return true;
}

// Closing the descriptor releases the lock. Without a lock this does nothing, and the folder can
// be locked again afterwards.
void Storage::UnlockDataFolder() {
  std::lock_guard lock(g_lockMutex);
  if (g_lockFd >= 0) ::close(g_lockFd);
  g_lockFd = -1;
}

// An error while looking, such as a folder that may not be searched, counts as not there.
bool Storage::Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

namespace {

// Expects a mode already known not to be a regular file; the last line is for kinds without a name
// here.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

// stat follows symbolic links, so a link to a regular file counts as regular and gives an empty
// string.
std::string Storage::KindOfNonRegular(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return KindOf(st.st_mode);
}

// Checks the type by path, opens, checks the type again on the open file, then reads to the end.
// On failure the result is empty, and `problem` and `error` are filled in where the caller passed
// them; an empty file is a success with no bytes.
std::optional<std::vector<std::uint8_t>> Storage::ReadAll(const fs::path& path, std::string* error,
                                                          std::size_t maxBytes, ReadProblem* problem) {
  auto failWith = [&](ReadProblem why, std::string message) -> std::optional<std::vector<std::uint8_t>> {
    if (problem) *problem = why;
    SetError(error, std::move(message));
    return std::nullopt;
  };
  if (problem) *problem = ReadProblem::None;
  // Look before opening: opening a FIFO for reading waits for a writer, and opening a
  // device may do something to it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    return failWith(err == ENOENT ? ReadProblem::Missing : ReadProblem::Failed,
                    "cannot open " + path.string() + ": " + ErrnoText(err));
  }
  if (!S_ISREG(st.st_mode))
    return failWith(ReadProblem::NotRegular, path.string() + " is " + KindOf(st.st_mode) + ", not a file");
  // Without blocking, in case the path was swapped for a FIFO since.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    return failWith(err == ENOENT ? ReadProblem::Missing : ReadProblem::Failed,
                    "cannot open " + path.string() + ": " + ErrnoText(err));
  }
  // The path may have come to name something else since the stat, so the descriptor itself is
  // asked before anything is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const mode_t mode = st.st_mode;
    ::close(fd);
    return failWith(ReadProblem::NotRegular, path.string() + " is " + KindOf(mode) + ", not a file");
  }
  auto tooLarge = [&]() {
    ::close(fd);
    return failWith(ReadProblem::TooLarge, path.string() + " is larger than " + std::to_string(maxBytes) +
                                               " bytes, too large to be this file");
  };
  // Turns down a file already known to be too big before memory is set aside for it.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return tooLarge();
  // Read straight into the result; one byte more than the size the file had, so that the
  // end shows without growing it. A file that grew meanwhile is read up to the limit.
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1);
  std::size_t used = 0;
  for (;;) {
    // A 10-byte file gets an 11-byte buffer, so the read that returns 0 still has room. If the
    // file grows, the buffer goes to 22, then 44, but never past maxBytes + 1. Filling that last
    // byte proves the file is over the limit.
    if (used == bytes.size()) {
      if (used > maxBytes) return tooLarge();
      bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
    }
    ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return failWith(ReadProblem::Failed, "cannot read " + path.string() + ": " + ErrnoText(err));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (used > maxBytes) {
    return failWith(ReadProblem::TooLarge, path.string() + " is larger than " + std::to_string(maxBytes) +
                                               " bytes, too large to be this file");
  }
  // Drops the unused tail, at least the one spare byte.
  bytes.resize(used);
  return bytes;
}

// The bytes are passed on unchanged: no encoding check and no line-ending conversion.
std::optional<std::string> Storage::ReadText(const fs::path& path, std::string* error, std::size_t maxBytes,
                                             ReadProblem* problem) {
  auto bytes = ReadAll(path, error, maxBytes, problem);
  if (!bytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The temporary file goes in the target's own folder because a rename is atomic only within one
// file system. For target saves/a.json and process 42 it is saves/.a.json.tmp-42. False does not
// always mean the old contents remain: after the rename the new ones are in place.
bool Storage::AtomicReplace(const fs::path& target, std::span<const std::uint8_t> bytes, std::string* error,
                            unsigned mode) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") {
    SetError(error, "cannot replace " + target.string() + ": not a file name");
    return false;
  }
  fs::path folder = target.parent_path();
  // A bare file name has no parent path, and the folder must be opened by name for its flush
  // below.
  if (folder.empty()) folder = ".";
  const fs::path temp = folder / TemporaryName(name, ::getpid());
  // Held until the function returns, so the flush hook runs under it too. A hook that replaced the
  // same target would wait forever.
  InFlightGuard guard(temp.string());

  auto fail = [&](const char* step, int err) {
    SetError(error, "cannot replace " + target.string() + ": " + step + " failed: " + ErrnoText(err));
    return false;
  };

  int fd = -1;
  // The error number comes in as an argument, so the close and unlink here cannot disturb the one
  // being reported.
  auto failAndRemove = [&](const char* step, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return fail(step, err);
  };

  // Nothing has been created yet, so this step fails without removing anything.
  if (int err = Inject(StorageStep::Open)) return fail("open temporary file", err);
  // O_TRUNC empties a leftover from an earlier process that had the same id, and O_NOFOLLOW
  // refuses a symbolic link under the temporary name.
  fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
  if (fd < 0) return fail("open temporary file", errno);

  if (int err = Inject(StorageStep::Write)) return failAndRemove("write", err);
  int writeErr = 0;
  if (!WriteFully(fd, bytes.data(), bytes.size(), &writeErr)) return failAndRemove("write", writeErr);

  if (int err = Inject(StorageStep::Flush)) return failAndRemove("flush", err);
  // The data must reach the disk before the rename; otherwise a power cut could leave the target's
  // name on an empty or partial file.
  if (::fsync(fd) != 0) return failAndRemove("flush", errno);
  int closing = fd;
  // Marks the descriptor as given up before closing it, so that failAndRemove does not close it a
  // second time.
  fd = -1;
  if (::close(closing) != 0) return failAndRemove("flush", errno);

  if (int err = Inject(StorageStep::Rename)) return failAndRemove("rename", err);
  if (::rename(temp.c_str(), target.c_str()) != 0) return failAndRemove("rename", errno);

  // The new contents are in place from here on; a failure now only means the rename
  // may not survive a power cut, and the caller is told so.
  auto folderFail = [&](int err) {
    SetError(error, "cannot replace " + target.string() + ": folder flush failed: " + ErrnoText(err) +
                        " (the new contents were written but may not be durable)");
    return false;
  };
  if (int err = Inject(StorageStep::FolderFlush)) return folderFail(err);
  // The rename is a change to the folder, so the folder needs a flush of its own.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return folderFail(errno);
  if (::fsync(dirFd) != 0) {
    int err = errno;
    ::close(dirFd);
    return folderFail(err);
  }
  ::close(dirFd);
  // The hook's answer becomes the result, and it fills in `error` itself.
  if (const Storage::FlushHook hook = g_flushHook.load()) return hook(target, error);
  return true;
}

bool Storage::AtomicReplace(const fs::path& target, std::string_view text, std::string* error,
                            unsigned mode) {
  return AtomicReplace(
      target, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
      error, mode);
}

// Matches names in the target's folder against the form TemporaryName gives and tests whether the
// process in the name still runs. A folder that cannot be opened counts as nothing to remove.
int Storage::RemoveStaleTemporaries(const fs::path& target) {
  const std::string name = target.filename().string();
  if (name.empty() || name == "." || name == "..") return 0;
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string prefix = "." + name + ".tmp-";
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  int removed = 0;
  for (const fs::directory_entry& entry : it) {
    const std::string file = entry.path().filename().string();
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = file.substr(prefix.size());
    // Nine digits at most keep the number in range: 999999999 fits both long and a 32-bit process
    // id, so neither stol nor the cast below can overflow.
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it does,
    // under another user. Process id 0 skips the test, because kill would take it as our own
    // process group.
    const long pid = std::stol(digits);
    // A live process may be in the middle of its own replace; only the dead leave litter.
    if (pid == ::getpid() || (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)))
      continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

// The rename is tried first. The copying fallback takes regular files up to the default read
// limit, and the new file gets AtomicReplace's default mode.
bool Storage::Move(const fs::path& from, const fs::path& to, std::string* error) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  int err = errno;
  if (err != EXDEV) {
    SetError(error, "cannot move " + from.string() + " to " + to.string() + ": " + ErrnoText(err));
    return false;
  }
  // Different file systems: copy safely, then remove the original.
  auto bytes = ReadAll(from, error);
  if (!bytes) return false;
  // The original is removed only after the copy is flushed and in place, so a failure up to here
  // leaves it untouched.
  if (!AtomicReplace(to, std::span<const std::uint8_t>(*bytes), error)) return false;
  // If this fails both files exist and the result is false, although the destination is complete.
  if (::unlink(from.c_str()) != 0) {
    SetError(error, "moved " + from.string() + " to " + to.string() +
                        " but could not remove the original: " + ErrnoText(errno));
    return false;
  }
  return true;
}

// The object must outlive its use by any replace still running, since Inject works through the
// bare pointer.
void Storage::SetFaults(StorageFaults* faults) { g_faults.store(faults); }

void Storage::SetFlushHook(FlushHook hook) { g_flushHook.store(hook); }

}  // namespace fl
