#pragma once
// An outline around a Text's glyphs: copies offset by the effect distance in each diagonal.
#include "platform/ui/TextEffect.h"

namespace fl {

class TextOutline : public TextEffect {};

}  // namespace fl
