#pragma once
// The shared state of a run (the framework facade's statics and the single instances).
namespace fl {

// Puts the framework's and the game's shared state back as a fresh process has it, so a
// test, a benchmark or a balance run can start the game again in the same process.
void ResetSharedGameState();

}  // namespace fl
