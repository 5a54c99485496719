// libFuzzer entry: one content file of the game scene, the first byte choosing which.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fl::fuzz::SceneContent(data, size);
  return 0;
}
