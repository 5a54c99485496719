#pragma once
// What a windowed second run on a data folder that another run holds shows the player.
#include <string>

namespace fl {

struct CommandLine;

// Shows `message` in the game's window until the player closes it (a key, a tap, the window's
// close button) or `cl.seconds` pass (30 s when not given), taking the screenshot that the
// command line asks for. Falls back to a message box when no window can be made.
void ShowFolderInUse(const CommandLine& cl, const std::string& message);

}  // namespace fl
