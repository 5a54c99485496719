#pragma once
// Scene 0: the bootstrap object and the overlay with the fade, the black loading image and
// the loading bar.
namespace fl {
class Scene;
}

// The name of the object that carries the bootstrap component.
inline constexpr const char* kBootstrapObjectName = "Bootstrap";

// Builds scene 0 as the content "StartupScene" says (whether it has a loading bar).
void BuildStartupScene(fl::Scene& scene);
// Builds scene 0 with or without its loading bar.
void BuildStartupScene(fl::Scene& scene, bool loadingBar);
