/*
 * Ties build indexes 0 and 1 to builder callbacks; each lambda merely forwards its scene to the
 * matching build function.
 */
#include "scenes/GameScenes.h"

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "scenes/GameScene.h"
#include "scenes/StartupScene.h"

namespace fl {

void RegisterGameScenes(Engine& engine) {
  engine.RegisterScene(0, "StartupScene", [](Scene& scene) { BuildStartupScene(scene); });
  engine.RegisterScene(1, "GameScene", [](Scene& scene) { BuildGameScene(scene); });
}

}  // namespace fl
