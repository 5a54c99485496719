// Every input a fuzzing harness once crashed on, kept under fuzz/regressions/<harness>/ and
// replayed through the same harness code; a crash here is a regression.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

// The name serves twice, as the folder under fuzz/regressions and as the end of the test's name.
struct Harness {
  const char* name;
  std::function<void(const std::uint8_t*, std::size_t)> run;
};
void PrintTo(const Harness& h, std::ostream* os) { *os << h.name; }

class CrashFuzzRegression : public testing::TestWithParam<Harness> {};

TEST_P(CrashFuzzRegression, EveryKeptInputRunsCleanly) {
  const fs::path folder = fs::path(FL_SOURCE_DIR) / "fuzz" / "regressions" / GetParam().name;
  // A missing folder fails here, so a misspelt harness name cannot pass by replaying nothing. An
  // existing folder without inputs does pass.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    // Dot files such as .gitkeep are not inputs.
    if (!e.is_regular_file() || e.path().filename().string().front() == '.') continue;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    // The result is not checked: an input passes when the harness returns. An empty file is
    // replayed too, with size 0.
    GetParam().run(bytes.data(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, CrashFuzzRegression,
                         testing::Values(Harness{"SaveReader", fl::fuzz::SaveReader},
                                         Harness{"ContentLoader", fl::fuzz::ContentLoader},
                                         Harness{"SceneContent", fl::fuzz::SceneContent},
                                         Harness{"StartupContent", fl::fuzz::StartupContent},
                                         Harness{"PanelContent", fl::fuzz::PanelContent},
                                         Harness{"LevelContent", fl::fuzz::LevelContent}),
                         [](const testing::TestParamInfo<Harness>& info) {
                           return "Kept" + std::string(info.param.name);
                         });

// A file that cannot be opened gives an empty vector rather than an error, so a caller that needs
// the content has to check for that.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every shipped file each selector of a content harness names, behind its selector byte: the
// game built from its own content runs cleanly through the harness, whichever file it
// replaces and in whichever order (the shared game is left as it was after each).
TEST(CrashFuzzHarness, ShippedContentRunsThroughEverySelector) {
  const fs::path content = fs::path(FL_SOURCE_DIR) / "content";
  struct Selecting {
    std::function<std::string(std::uint8_t)> name;
    std::function<void(const std::uint8_t*, std::size_t)> run;
  };
  // The scene harness stands on both sides of the startup harness, so its second pass would show
  // anything the startup files left changed in the shared game.
  const Selecting harnesses[] = {{fl::fuzz::SceneContentName, fl::fuzz::SceneContent},
                                 {fl::fuzz::StartupContentName, fl::fuzz::StartupContent},
                                 {fl::fuzz::SceneContentName, fl::fuzz::SceneContent}};
  for (const Selecting& h : harnesses) {
    const std::string first = h.name(0);
    // The names repeat once the selectors run out, and that ends the loop: with three names,
    // selectors 0, 1 and 2 run and 3 gives the first name again. Selector 0 has to be let through
    // by itself, as its name is the first one. The cast turns 256 back into 0, so the loop ends
    // there at the latest.
    for (int selector = 0; selector == 0 || h.name(static_cast<std::uint8_t>(selector)) != first;
         ++selector) {
      const std::string name = h.name(static_cast<std::uint8_t>(selector));
      SCOPED_TRACE(name);
      std::vector<std::uint8_t> bytes = ReadBytes(content / (name + ".json"));
      // Checked before the selector byte goes in, because afterwards the vector is never empty and
      // a missing file would go unnoticed.
      ASSERT_FALSE(bytes.empty()) << name;
      bytes.insert(bytes.begin(), static_cast<std::uint8_t>(selector));
      h.run(bytes.data(), bytes.size());
    }
  }
  // Panels and levels go in as they are, without a selector byte in front.
  std::vector<std::uint8_t> panels = ReadBytes(content / "Panels.json");
  fl::fuzz::PanelContent(panels.data(), panels.size());
  for (const fs::directory_entry& e : fs::directory_iterator(content / "Levels")) {
    std::vector<std::uint8_t> level = ReadBytes(e.path());
    fl::fuzz::LevelContent(level.data(), level.size());
  }
}

}  // namespace
