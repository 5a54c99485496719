#pragma once

namespace fl {

// The steps of an atomic file replace, in order.
enum class StorageStep { Open, Write, Flush, Rename, FolderFlush };

// A test hook called before each step of an atomic replace; a non-zero return makes that
// step fail with that errno value. A test may also block here to pause the replace.
struct StorageFaults {
  virtual ~StorageFaults() = default;
  virtual int Inject(StorageStep step) { return 0; }
};

}  // namespace fl
