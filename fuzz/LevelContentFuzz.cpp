// libFuzzer entry: a level template, built alone.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fl::fuzz::LevelContent(data, size);
  return 0;
}
