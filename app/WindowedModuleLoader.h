#pragma once
// Opens the windowed backend's module (fistline-window.so) the first time a window is asked
// for, from beside the program: <prefix>/lib/fistline installed, the program's own folder in
// a build folder. The module stays loaded until the program ends.
#include <string>

#include "platform/backend/sdl/WindowedModule.h"

namespace fl {

// The module's table, loaded once; nullptr with the reason when it is missing, cannot be
// loaded or was built for another version of the program.
const WindowedModule* LoadWindowedModule(std::string* error);

}  // namespace fl
