#include "platform/ui/PointerHandler.h"

#include "platform/core/Engine.h"
#include "platform/ui/UiSystem.h"

namespace fl {

// The first handler brings the pointer step into the frame; without one it has nothing to do.
PointerHandler::PointerHandler() { Engine::InstallStep(FrameStep::Pointer, &UiSystem::DispatchPointer); }

// A press in progress must not deliver its release to a handler that is gone.
PointerHandler::~PointerHandler() { UiSystem::Forget(this); }

}  // namespace fl
