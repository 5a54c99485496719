#pragma once
// Scene 1, the game scene: camera, level, game manager, and the overlay with the panels and
// the scene's fade, assembled from the content "GameScene" and "Panels".
namespace fl {
class ContentReader;
class Scene;
class SceneObject;
}  // namespace fl
class GameManager;
class UIManager;

void BuildGameScene(fl::Scene& scene);

// Every panel of a panel file ("Panels") under `canvas`, its elements wired to `hud` and
// `game` and to the upgrades and boosts of `progression`; false, after logging what it found,
// for content it cannot build. Errors the readers kept are left for the caller to log.
bool BuildPanels(fl::Scene& scene, fl::SceneObject& canvas, const fl::ContentReader& panels,
                 const fl::ContentReader& progression, UIManager& hud, GameManager& game);
