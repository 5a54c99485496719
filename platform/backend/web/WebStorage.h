#pragma once
// The browser build keeps the data folder in memory and copies it into the page's database
// (IndexedDB). This tracks those copies: every replace in the folder asks for one, and a
// save counts as kept once a copy that began after it has finished.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace fl {

class WebStorage {
 public:
  // Starts a copy of the folder into the database; the page calls Finished when it is done.
  using StartCopy = std::function<void()>;

  static WebStorage& Instance();

  void SetStartCopy(StartCopy start) { start_ = std::move(start); }
  // Asks for a copy of everything written so far; returns the number of this request. While
  // a copy runs, requests wait and one more copy starts when it finishes.
  std::uint64_t Request();
  // The running copy ended; `ok` false when the database refused it (the requests it carried
  // go with the next copy).
  void Finished(bool ok);
  std::uint64_t Requested() const { return requested_; }
  // The highest request whose writes are in the database.
  std::uint64_t Kept() const { return kept_; }
  bool Busy() const { return running_ != 0; }
  int Failures() const { return failures_; }

  // The Storage flush hook: asks for a copy after each replace in the data folder.
  static bool FlushHook(const std::filesystem::path& target, std::string* error);

  void Reset() { *this = WebStorage(); }

 private:
  void Start();

  StartCopy start_;
  std::uint64_t requested_ = 0;
  std::uint64_t running_ = 0;  // the request the running copy carries, 0: none runs
  std::uint64_t kept_ = 0;
  int failures_ = 0;
};

}  // namespace fl
