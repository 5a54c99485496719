#include "scenes/StartupScene.h"

#include <nlohmann/json.hpp>
#include <string>

#include "framework/FadeScript.h"
#include "framework/FocusPause.h"
#include "framework/Initialize.h"
#include "framework/LoadBlackImage.h"
#include "framework/LoadFillBar.h"
#include "framework/PlayerSettings.h"
#include "platform/content/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "world/CanvasModifier.h"
#include "world/FOVScaler.h"

namespace {

// The overlay of scene 0 sits above everything else.
constexpr int kOverlaySortOrder = 1000;

fl::UiRect& Stretch(fl::SceneObject& object) {
  auto& rect = object.AddComponent<fl::UiRect>();
  rect.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  rect.SetOffsets({0.0f, 0.0f}, {0.0f, 0.0f});
  return rect;
}

fl::Image& FullScreenImage(fl::Scene& scene, const char* name, fl::Transform& parent, bool catchesPointer) {
  fl::SceneObject& object = scene.CreateObject(name, &parent);
  Stretch(object);
  auto& image = object.AddComponent<fl::Image>();
  image.SetColor(fl::Color(0.0f, 0.0f, 0.0f, 1.0f));
  image.SetCatchesPointer(catchesPointer);
  return image;
}

// A bar across the lower part of the screen: a dim track and the fill on top of it.
void AddLoadingBar(fl::Scene& scene, fl::Transform& parent) {
  fl::SceneObject& track = scene.CreateObject("LoadBar", &parent);
  auto& rect = track.AddComponent<fl::UiRect>();
  rect.SetAnchors({0.1f, 0.2f}, {0.9f, 0.2f});
  rect.SetOffsets({0.0f, -12.0f}, {0.0f, 12.0f});
  auto& back = track.AddComponent<fl::Image>();
  back.SetColor(fl::Color(1.0f, 1.0f, 1.0f, 0.25f));
  back.SetCatchesPointer(false);

  fl::SceneObject& fill = scene.CreateObject("Fill", &track.GetTransform());
  Stretch(fill);
  auto& fillImage = fill.AddComponent<fl::Image>();
  fillImage.SetColor(fl::Color(1.0f, 1.0f, 1.0f, 1.0f));
  fillImage.SetCatchesPointer(false);
  fillImage.SetFill(fl::Image::FillMethod::Horizontal);
  fillImage.SetFillAmount(0.0f);

  track.AddComponent<StandardAssets::LoadFillBar>().fillImage = &fillImage;
}

bool ContentWantsLoadingBar() {
  if (!fl::Resources::Exists("StartupScene")) return false;
  std::string error;
  auto json = fl::Resources::LoadJson("StartupScene", &error);
  if (!json || !json->is_object()) {
    fl::Log::Warning("SA: " + (json ? std::string("content/StartupScene.json is not an object") : error) +
                     "; scene 0 is built without a loading bar");
    return false;
  }
  auto it = json->find("loadingBar");
  if (it == json->end()) return false;
  if (!it->is_boolean()) {
    fl::Log::Warning("SA: content/StartupScene.json: field 'loadingBar' should be true or false; no bar");
    return false;
  }
  return it->get<bool>();
}

}  // namespace

void BuildStartupScene(fl::Scene& scene) { BuildStartupScene(scene, ContentWantsLoadingBar()); }

void BuildStartupScene(fl::Scene& scene, bool loadingBar) {
  // The bootstrap object comes first, so the settings are loaded before the overlay reads them.
  scene.CreateObject(kBootstrapObjectName).AddComponent<StandardAssets::Initialize>();
  // The player's settings hold from the first frame; the focus pause lives for the whole run.
  StandardAssets::PlayerSettings::Load();
  scene.CreateObject("Focus Pause").AddComponent<StandardAssets::FocusPause>();
  fl::SceneObject& camera = scene.CreateObject("Main Camera");
  camera.AddComponent<fl::Camera>().SetMain(true);
  camera.AddComponent<FOVScaler>();

  fl::SceneObject& canvasObject = scene.CreateObject("LoadCanvas");
  auto& canvas = canvasObject.AddComponent<fl::Canvas>();
  canvas.SetMode(fl::Canvas::RenderMode::ScreenOverlay);
  canvas.SetSortOrder(kOverlaySortOrder);
  auto& scaler = canvasObject.AddComponent<fl::CanvasScaler>();
  scaler.SetMode(fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetReferenceResolution({720.0f, 1280.0f});
  canvasObject.AddComponent<CanvasModifier>();
  fl::Transform& root = canvasObject.GetTransform();

  if (loadingBar) AddLoadingBar(scene, root);
  // Over the bar: in the black style the loading image hides it.
  FullScreenImage(scene, "LoadBlackImage", root, false)
      .Owner()
      .AddComponent<StandardAssets::LoadBlackImage>();
  // Over everything: the fade, which catches the pointer while it runs.
  FullScreenImage(scene, "Fade", root, true).Owner().AddComponent<StandardAssets::FadeScript>();
}
