// libFuzzer entry: a panel file, built by the game's panel builder.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fl::fuzz::PanelContent(data, size);
  return 0;
}
