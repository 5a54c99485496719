#include "platform/PointerHandler.h"

#include "platform/UiSystem.h"

namespace fl {

// A press in progress must not deliver its release to a handler that is gone.
PointerHandler::~PointerHandler() { UiSystem::Forget(this); }

}  // namespace fl
