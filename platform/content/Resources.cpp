#include "platform/content/Resources.h"

#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/content/JsonText.h"
#include "platform/content/ProgramFiles.h"
#include "platform/content/Storage.h"

namespace fl {
namespace fs = std::filesystem;
namespace {

std::mutex g_mutex;
fs::path g_contentOverride;

void SetError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

// Reads and parses one content file; the messages are those LoadJson gives.
std::optional<nlohmann::json> ReadJsonFile(const fs::path& path, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    SetError(error,
             path.string() + (fs::exists(path, ec) ? ": not a regular file" : ": content file not found"));
    return std::nullopt;
  }
  std::string readError;
  auto text = Storage::ReadText(path, &readError, Resources::kMaxFileBytes);
  if (!text) {
    SetError(error, path.string() + ": " + readError);
    return std::nullopt;
  }
  std::string parseError;
  auto json = JsonText::Parse(*text, &parseError, true);
  if (!json) SetError(error, path.string() + ": " + parseError);
  return json;
}

// What tells one version of a file from another: a file read ahead is only served while
// it is unchanged.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  static FileIdentity Of(const fs::path& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
  }
  bool operator==(const FileIdentity& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

// The content files of one folder, read and parsed by a few worker threads, largest first:
// a load that comes before the workers reach its file reads it itself, which costs least
// for the small ones. The caller starts one thread, which lists the folder and starts the
// others, so that starting the read-ahead costs the caller next to nothing. Workers hold
// no reference to the batch; its destructor stops and joins them.
class ReadAhead {
 public:
  explicit ReadAhead(fs::path folder) : folder_(std::move(folder)) {
    try {
      lead_ = std::thread([this] { Lead(); });
    } catch (const std::system_error&) {
      // No thread to be had: every load reads its own file.
      std::lock_guard lock(mutex_);
      listed_ = true;
    }
  }

  ~ReadAhead() {
    stop_ = true;
    if (lead_.joinable()) lead_.join();
  }

  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  const fs::path& Folder() const { return folder_; }

  // Serves the first load of `path` when it was read ahead and is unchanged since: true
  // with the result (document or error) filled in. False when the caller should read the
  // file itself.
  bool Take(const fs::path& path, std::optional<nlohmann::json>* json, std::string* error) {
    std::unique_lock lock(mutex_);
    if (!listed_) {
      // Before the folder is listed: read here, and the workers leave the file alone.
      loadedEarly_.insert(path.string());
      return false;
    }
    auto it = index_.find(path.string());
    if (it == index_.end()) return false;
    File& file = files_[it->second];
    if (file.stage == Stage::Taken) return false;
    if (file.stage == Stage::Waiting) {
      file.stage = Stage::Taken;  // no worker has begun it: reading it here is as quick
      return false;
    }
    // Another load of the same file may get there first; this one then reads it itself.
    changed_.wait(lock, [&] { return file.stage == Stage::Ready || file.stage == Stage::Taken; });
    if (file.stage == Stage::Taken) return false;
    file.stage = Stage::Taken;
    std::optional<nlohmann::json> doc = std::move(file.json);
    std::string message = std::move(file.error);
    const FileIdentity identity = file.identity;
    file.json.reset();
    lock.unlock();
    if (!(FileIdentity::Of(path) == identity)) return false;
    *json = std::move(doc);
    if (!*json) SetError(error, std::move(message));
    return true;
  }

  int Waiting() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return listed_; });
    int n = 0;
    for (const File& f : files_) n += f.stage != Stage::Taken ? 1 : 0;
    return n;
  }

 private:
  enum class Stage { Waiting, Reading, Ready, Taken };
  struct File {
    Stage stage = Stage::Waiting;
    FileIdentity identity;
    std::optional<nlohmann::json> json;
    std::string error;
  };

  // Lists the folder, then reads files with a few helpers until none is left.
  void Lead() {
    pthread_setname_np(pthread_self(), "fl-content");
    std::vector<std::pair<std::uintmax_t, std::string>> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end && !stop_;
         it.increment(ec)) {
      std::error_code typeError;
      if (it->path().extension() != ".json" || !it->is_regular_file(typeError)) continue;
      std::error_code sizeError;
      const std::uintmax_t size = it->file_size(sizeError);
      found.emplace_back(sizeError ? 0 : size, it->path().string());
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    {
      std::lock_guard lock(mutex_);
      for (auto& f : found) paths_.push_back(std::move(f.second));
      files_.resize(paths_.size());
      for (std::size_t i = 0; i < paths_.size(); ++i) index_.emplace(paths_[i], i);
      for (const std::string& early : loadedEarly_)
        if (auto it = index_.find(early); it != index_.end()) files_[it->second].stage = Stage::Taken;
      loadedEarly_.clear();
      listed_ = true;
    }
    changed_.notify_all();
    // Three threads read the whole content folder in about the time the game takes to
    // ask for its first few files.
    const unsigned cores = std::thread::hardware_concurrency();
    const int helpers =
        std::min<int>(std::clamp(static_cast<int>(cores) - 1, 1, 3), static_cast<int>(paths_.size())) - 1;
    std::vector<std::thread> threads;
    for (int n = 0; n < helpers; ++n) {
      try {
        threads.emplace_back([this] {
          pthread_setname_np(pthread_self(), "fl-content");
          Work();
        });
      } catch (const std::system_error&) {
        break;  // fewer helpers; the loads read what no worker takes
      }
    }
    Work();
    for (std::thread& t : threads) t.join();
  }

  void Work() {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard lock(mutex_);
        while (next_ < files_.size() && files_[next_].stage != Stage::Waiting) ++next_;
        if (next_ >= files_.size() || stop_) return;
        i = next_++;
        files_[i].stage = Stage::Reading;
      }
      // The identity is taken first: a change while reading then shows at the load.
      const FileIdentity identity = FileIdentity::Of(paths_[i]);
      std::string error;
      std::optional<nlohmann::json> json = ReadJsonFile(paths_[i], &error);
      std::lock_guard lock(mutex_);
      File& file = files_[i];
      file.identity = identity;
      file.json = std::move(json);
      file.error = std::move(error);
      file.stage = Stage::Ready;
      changed_.notify_all();
    }
  }

  const fs::path folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Set once by the lead under the lock, fixed from then on.
  bool listed_ = false;
  std::set<std::string> loadedEarly_;  // files loaded before the listing was done
  std::vector<std::string> paths_;
  std::map<std::string, std::size_t, std::less<>> index_;
  std::vector<File> files_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_{false};
  std::thread lead_;
};

std::mutex g_readAheadMutex;
std::shared_ptr<ReadAhead> g_readAhead;

std::shared_ptr<ReadAhead> CurrentReadAhead() {
  std::lock_guard lock(g_readAheadMutex);
  return g_readAhead;
}

// Drops the read-ahead (joining its workers) outside the lock.
void ReplaceReadAhead(std::shared_ptr<ReadAhead> next) {
  std::shared_ptr<ReadAhead> old;
  {
    std::lock_guard lock(g_readAheadMutex);
    old = std::move(g_readAhead);
    g_readAhead = std::move(next);
  }
}

}  // namespace

void Resources::SetContentFolder(fs::path folder) {
  {
    std::lock_guard lock(g_mutex);
    g_contentOverride = std::move(folder);
  }
  // Files read ahead from another folder are of no more use.
  ReplaceReadAhead(nullptr);
}

fs::path Resources::ContentFolder() {
  {
    std::lock_guard lock(g_mutex);
    if (!g_contentOverride.empty()) return g_contentOverride;
  }
  if (const char* env = std::getenv("FISTLINE_CONTENT"); env && *env) return env;
  const fs::path& root = ProgramFiles::Root();
  return root.empty() ? fs::path() : root / "content";
}

bool Resources::IsValidName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find("..") != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  return true;
}

std::optional<fs::path> Resources::PathOf(std::string_view name) {
  if (!IsValidName(name)) return std::nullopt;
  return ContentFolder() / (std::string(name) + ".json");
}

bool Resources::Exists(std::string_view name) {
  auto path = PathOf(name);
  std::error_code ec;
  return path && fs::is_regular_file(*path, ec);
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view name, std::string* error) {
  auto path = PathOf(name);
  if (!path) {
    SetError(error, "invalid content name \"" + std::string(name) +
                        "\": names must not be empty, contain \"..\" or start with '/'");
    return std::nullopt;
  }
  if (std::shared_ptr<ReadAhead> ahead = CurrentReadAhead()) {
    std::optional<nlohmann::json> json;
    if (ahead->Take(*path, &json, error)) return json;
  }
  return ReadJsonFile(*path, error);
}

void Resources::ReadAheadAll() {
  const fs::path folder = ContentFolder();
  if (std::shared_ptr<ReadAhead> ahead = CurrentReadAhead(); ahead && ahead->Folder() == folder) return;
  ReplaceReadAhead(std::make_shared<ReadAhead>(folder));
}

int Resources::ReadAheadWaiting() {
  std::shared_ptr<ReadAhead> ahead = CurrentReadAhead();
  return ahead ? ahead->Waiting() : 0;
}

}  // namespace fl
