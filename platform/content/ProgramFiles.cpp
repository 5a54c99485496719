/*
 * Locates the program's data from the running binary's own path: Root passes ProgramFolder to
 * FindRoot once and keeps the answer, even an empty one, for FontFile and other callers. A failed
 * lookup gives an empty path.
 */
#include "platform/content/ProgramFiles.h"

#include <system_error>

namespace fl {
namespace fs = std::filesystem;

fs::path ProgramFiles::ProgramFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

fs::path ProgramFiles::FindRoot(const fs::path& programFolder) {
  if (programFolder.empty()) return {};
  std::error_code ec;
  // For a program in /usr/bin this is /usr/share/fistline.
  fs::path installed = (programFolder / ".." / "share" / "fistline").lexically_normal();
  if (fs::is_directory(installed / "content", ec)) return installed;
  if (fs::is_directory(programFolder / "content", ec)) return programFolder;
  return {};
}

const fs::path& ProgramFiles::Root() {
  static const fs::path root = FindRoot(ProgramFolder());
  return root;
}

fs::path ProgramFiles::FontFile() {
  const fs::path& root = Root();
  return root.empty() ? fs::path() : root / "fonts" / "ui.ttf";
}

}  // namespace fl
