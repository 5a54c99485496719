#include "platform/backend/web/WebStorage.h"

#include "platform/content/Storage.h"

namespace fl {

WebStorage& WebStorage::Instance() {
  static WebStorage storage;
  return storage;
}

std::uint64_t WebStorage::Request() {
  ++requested_;
  if (running_ == 0) Start();
  return requested_;
}

void WebStorage::Start() {
  running_ = requested_;
  if (start_) {
    start_();
  } else {
    // No database (the node run, the tests): the file system is the store.
    Finished(true);
  }
}

void WebStorage::Finished(bool ok) {
  if (running_ == 0) return;
  if (ok) {
    kept_ = running_;
  } else {
    ++failures_;
  }
  running_ = 0;
  // Writes that came during the copy, or a copy that failed, go with one more.
  if (requested_ > kept_ && ok) Start();
}

bool WebStorage::FlushHook(const std::filesystem::path& target, std::string* error) {
  if (target.parent_path() != Storage::DataFolder()) return true;
  Instance().Request();
  return true;
}

}  // namespace fl
