#pragma once
// The scenes the game has, registered with the engine by build index.
namespace fl {

class Engine;

// Registers scene 0 (start-up) and scene 1 (the game) with the engine.
void RegisterGameScenes(Engine& engine);

}  // namespace fl
