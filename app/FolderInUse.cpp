/*
 * Shows one message in a window of its own when the data folder is taken, using a separate small
 * engine with a single scene built in code. ShowFolderInUse gets a window from the loaded module,
 * lets BuildMessage fill the scene and then runs frames, asking Acknowledged after each one
 * whether the player has answered. The ways out get plainer as less is available: the window, then
 * the module's message box, then stderr alone.
 */
#include "app/FolderInUse.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/WindowedModuleLoader.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Key.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace fl {

namespace {

constexpr const char* kTitle = "Fistline is already running";
constexpr const char* kHint = "Press any key or tap to close";
// How long the message stays when the command line gives no time.
constexpr double kDefaultSeconds = 30.0;

// The anchors are fractions of the parent's area. The new object is returned so that the caller
// can add the component that draws.
SceneObject& Place(Scene& scene, Transform& parent, const char* name, Vec2 anchorMin, Vec2 anchorMax,
                   Vec2 offsetMin = Vec2(0.0f), Vec2 offsetMax = Vec2(0.0f)) {
  SceneObject& object = scene.CreateObject(name, &parent);
  auto& rect = object.AddComponent<UiRect>();
  rect.SetAnchors(anchorMin, anchorMax);
  rect.SetOffsets(offsetMin, offsetMax);
  return object;
}

Text& AddText(SceneObject& object, std::string string, int size, Color color, bool wrap) {
  auto& text = object.AddComponent<Text>();
  text.SetString(std::move(string));
  text.SetFontSize(size);
  text.SetColor(color);
  text.SetAlignment(Text::Alignment::MiddleCenter);
  text.SetWrap(wrap);
  text.SetBestFit(true);
  // Best fit may shrink the text to half its size but no further: the title ranges from 46 down to
  // 23.
  text.SetBestFitSizes(size / 2, size);
  // Returned for settings only one text needs, such as the message's line spacing.
  return text;
}

// A card in the middle of the screen with the title, the message and how to close it.
void BuildMessage(Scene& scene, const std::string& message) {
  SceneObject& cameraObject = scene.CreateObject("Main Camera");
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.SetMain(true);
  camera.SetBackgroundColor(Color(0.09f, 0.10f, 0.13f, 1.0f));

  SceneObject& canvasObject = scene.CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>();
  auto& scaler = canvasObject.AddComponent<CanvasScaler>();
  scaler.SetMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  // 720x1280 has the same 9:16 shape as the default 450x800 window, so width and height there
  // agree on one scale, 450/720 = 800/1280 = 0.625. The match factor matters only for windows of
  // another shape.
  scaler.SetReferenceResolution({720.0f, 1280.0f});
  scaler.SetMatchFactor(0.5f);
  Transform& root = canvasObject.GetTransform();

  SceneObject& card = Place(scene, root, "Card", {0.06f, 0.26f}, {0.94f, 0.74f});
  auto& back = card.AddComponent<Image>();
  back.SetColor(Color(0.18f, 0.19f, 0.24f, 1.0f));
  back.SetShape(Image::ShapeHint::RoundedRectangle, 24.0f);
  // The three texts split the card's height at 0.22 and 0.72. Neighbours share an edge, so moving
  // one means moving the other too.
  Transform& inside = card.GetTransform();
  AddText(Place(scene, inside, "Title", {0.0f, 0.72f}, {1.0f, 1.0f}, {30.0f, 0.0f}, {-30.0f, -20.0f}), kTitle,
          46, Color(1.0f, 0.78f, 0.25f, 1.0f), false);
  AddText(Place(scene, inside, "Message", {0.0f, 0.22f}, {1.0f, 0.72f}, {40.0f, 0.0f}, {-40.0f, 0.0f}),
          message, 30, Color(1.0f), true)
      .SetLineSpacing(1.15f);
  AddText(Place(scene, inside, "Hint", {0.0f, 0.0f}, {1.0f, 0.22f}, {30.0f, 20.0f}, {-30.0f, 0.0f}), kHint,
          26, Color(0.70f, 0.73f, 0.80f, 1.0f), false);
}

// Asks for presses that began in the current frame, so it has to be called once after each
// RunFrame or a press can be missed.
bool Acknowledged() {
  if (Input::PointerWentDown()) return true;
  for (Key key : {Key::Space, Key::Enter, Key::Escape, Key::Backspace, Key::Tab})
    if (Input::KeyWentDown(key)) return true;
  // Steps through the enum by number, which relies on A to Z being consecutive in Key.
  for (int k = static_cast<int>(Key::A); k <= static_cast<int>(Key::Z); ++k)
    if (Input::KeyWentDown(static_cast<Key>(k))) return true;
  return false;
}

}  // namespace

void ShowFolderInUse(const CommandLine& cl, const std::string& message) {
  SdlOptions options;
  options.width = cl.windowWidth;
  options.height = cl.windowHeight;
  std::string error;
  const WindowedModule* module = LoadWindowedModule(&error);
  // The message box is a function of the module as well, so without the module only stderr is
  // left.
  if (!module) {
    // The message itself is on stderr already.
    std::fprintf(stderr, "The game cannot open its window: %s\n", error.c_str());
    return;
  }
  std::unique_ptr<Backend> window = module->create(options, &error);
  if (!window) {
    module->showMessage(kTitle, message);
    return;
  }
  if (!cl.screenshot.empty()) module->setScreenshot(*window, cl.screenshot, cl.screenshotFrame);
  const double seconds = cl.seconds > 0.0 ? cl.seconds : kDefaultSeconds;
  {
    // The engine refers to the window's backend, so this block ends its life before the window
    // goes and before the screenshot's fate is asked. The scene callback holds `message` by
    // reference, which is fine as the caller's string outlives the engine.
    Engine engine(*window);
    engine.Pacing().targetFrameRate = 30;
    engine.RegisterScene(0, "FolderInUse", [&message](Scene& scene) { BuildMessage(scene, message); });
    engine.LoadScene(0);
    for (long long frame = 0;; ++frame) {
      engine.RunFrame();
      if (engine.QuitRequested() || window->QuitRequested() || Acknowledged()) break;
      // A frame limit replaces the time limit altogether. `frame` counts from 0, so --frames 1
      // stops after the first pass.
      if (cl.frames > 0 ? frame + 1 >= cl.frames : engine.GetClock().RealTime() >= seconds) break;
    }
  }
  // Closing the message before the chosen frame is one way to end up without the file.
  if (!cl.screenshot.empty() && !module->screenshotWritten(*window))
    std::fprintf(stderr, "The screenshot of frame %lld was not written to %s\n", cl.screenshotFrame,
                 cl.screenshot.c_str());
}

}  // namespace fl
