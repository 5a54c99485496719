#pragma once
// Scene 1, the game scene: camera, level, game manager, and the overlay with the panels and
// the scene's fade, assembled from the content "GameScene" and "Panels".
namespace fl {
class Scene;
}

void BuildGameScene(fl::Scene& scene);
