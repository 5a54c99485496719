#pragma once
// A drop shadow under a Text's glyphs: one copy offset by the effect distance.
#include "platform/ui/TextEffect.h"

namespace fl {

class TextShadow : public TextEffect {};

}  // namespace fl
