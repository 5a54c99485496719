#pragma once
// Adds the world of the game scene: the environment manager with its piece templates, the
// sound manager with its entries, and the particle manager with its effects, from content.
namespace fl {
class Scene;
}

void BuildWorld(fl::Scene& scene);
