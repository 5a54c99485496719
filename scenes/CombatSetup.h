#pragma once
// Assembles the fight into the game scene from the content "Combat": the player's fighter,
// the enemy templates, the enemy queue and the camera rig.
namespace fl {
class Scene;
}

void BuildCombat(fl::Scene& scene);
