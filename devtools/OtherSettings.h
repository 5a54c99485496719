#pragma once
// An empty tag component that the start-up adds to the bootstrap object.
#include "platform/core/Component.h"

namespace StandardAssets {

class OtherSettings : public fl::Component {};

}  // namespace StandardAssets
