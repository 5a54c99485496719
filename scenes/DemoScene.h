#pragma once
// Demo scenes shown instead of the game from the command line (--demo NAME).
#include <string>
#include <string_view>

namespace fl {

class Scene;

// The name of the presentation demo.
inline constexpr std::string_view kPresentationDemo = "presentation";

// True for a demo that BuildDemo knows.
bool IsDemoName(std::string_view name);
// The demo names, comma separated, for messages.
std::string DemoNameList();

// The presentation demo: a segmented fighter playing its clips in turn under a sky, with
// spark bursts at its fists, strike sounds, and an interface overlay showing a panel, texts
// in two sizes, an outlined and shadowed caption, a cool-down ring, a health bar and a coin.
void BuildDemoScene(Scene& scene);

// Builds the demo called `name` into `scene`; false (and nothing built) for an unknown name.
bool BuildDemo(std::string_view name, Scene& scene);

}  // namespace fl
