// libFuzzer entry: the content loaders, the first byte choosing which.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fl::fuzz::ContentLoader(data, size);
  return 0;
}
