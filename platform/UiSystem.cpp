#include "platform/UiSystem.h"

namespace fl {

void UiSystem::DispatchPointer(Engine&) {}

}  // namespace fl
