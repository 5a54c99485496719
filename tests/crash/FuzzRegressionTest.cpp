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

struct Harness {
  const char* name;
  std::function<void(const std::uint8_t*, std::size_t)> run;
};
void PrintTo(const Harness& h, std::ostream* os) { *os << h.name; }

class CrashFuzzRegression : public testing::TestWithParam<Harness> {};

TEST_P(CrashFuzzRegression, EveryKeptInputRunsCleanly) {
  const fs::path folder = fs::path(FL_SOURCE_DIR) / "fuzz" / "regressions" / GetParam().name;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file() || e.path().filename().string().front() == '.') continue;
    SCOPED_TRACE(e.path().filename().string());
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    GetParam().run(bytes.data(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, CrashFuzzRegression,
                         testing::Values(Harness{"SaveReader", fl::fuzz::SaveReader},
                                         Harness{"ContentLoader", fl::fuzz::ContentLoader},
                                         Harness{"SceneContent", fl::fuzz::SceneContent}),
                         [](const testing::TestParamInfo<Harness>& info) {
                           return "Kept" + std::string(info.param.name);
                         });

}  // namespace
