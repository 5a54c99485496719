// libFuzzer entry: one content file that start-up reads, the first byte choosing which.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fl::fuzz::StartupContent(data, size);
  return 0;
}
