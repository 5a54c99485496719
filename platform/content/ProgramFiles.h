#pragma once
// Where the program's own files are (its content and font): found beside the running
// binary, so that an installed copy and a build folder both work wherever they are.
#include <filesystem>

namespace fl {

class ProgramFiles {
 public:
  // The folder that holds the running program; empty when the system does not say.
  static std::filesystem::path ProgramFolder();
  // The folder of the program's files for a program in `programFolder`: ../share/fistline
  // when it holds content/ (an installed copy), else `programFolder` itself when it does (a
  // build folder); empty when neither does.
  static std::filesystem::path FindRoot(const std::filesystem::path& programFolder);
  // FindRoot of the running program, looked up once.
  static const std::filesystem::path& Root();
  // The interface font: <root>/fonts/ui.ttf.
  static std::filesystem::path FontFile();
};

}  // namespace fl
