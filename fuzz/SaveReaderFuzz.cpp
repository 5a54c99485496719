// libFuzzer entry: the save file reader.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fl::fuzz::SaveReader(data, size);
  return 0;
}
