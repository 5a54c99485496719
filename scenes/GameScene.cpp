#include "scenes/GameScene.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devtools/DevPanel.h"
#include "devtools/DisableOnRelease.h"
#include "framework/ButtonClick.h"
#include "framework/FadeScript.h"
#include "framework/GetCurrentLevel.h"
#include "framework/PanelManager.h"
#include "framework/PanelType.h"
#include "framework/PanelTypeHolder.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/CanvasScaler.h"
#include "platform/ContentReader.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/InputField.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/UiRect.h"
#include "progression/GameManager.h"
#include "scenes/LevelTemplate.h"
#include "world/LevelSpawnManager.h"

using namespace StandardAssets;

namespace {

// The sort order of the fade's canvas: above every panel.
constexpr int kFadeSortOrder = 1000;

// The raw panel content, for the two-number vectors the typed reader has no form for.
struct RawContent {
  const nlohmann::json* root = nullptr;
  std::string file;
  bool ok = true;
};
RawContent g_raw;

const nlohmann::json* NodeAt(const std::string& readerPath) {
  std::string pointer = readerPath.empty() ? "" : "/";
  for (char c : readerPath) {
    if (c == '.' || c == '[') pointer += '/';
    else if (c != ']') pointer += c;
  }
  const nlohmann::json::json_pointer ptr(pointer);
  return g_raw.root && g_raw.root->contains(ptr) ? &g_raw.root->at(ptr) : nullptr;
}

// A vector [x, y] at `field` of the object the reader stands on; the fallback when absent.
fl::Vec2 ReadVec2(const fl::ContentReader& at, const std::string& field, fl::Vec2 fallback) {
  const nlohmann::json* node = NodeAt(at.Path());
  if (!node || !node->is_object() || !node->contains(field)) return fallback;
  const nlohmann::json& v = (*node)[field];
  if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
    return {v[0].get<float>(), v[1].get<float>()};
  if (g_raw.ok)
    fl::Log::Error(g_raw.file + ": field \"" + (at.Path().empty() ? "" : at.Path() + ".") + field +
                   "\": expected a vector [x, y], found " + v.dump());
  g_raw.ok = false;
  return fallback;
}

void PlaceRect(fl::SceneObject& object, const fl::ContentReader& rect) {
  auto& r = object.AddComponent<fl::UiRect>();
  r.SetAnchors(ReadVec2(rect, "anchorMin", fl::Vec2(0.0f)), ReadVec2(rect, "anchorMax", fl::Vec2(1.0f)));
  r.SetOffsets(ReadVec2(rect, "offsetMin", fl::Vec2(0.0f)), ReadVec2(rect, "offsetMax", fl::Vec2(0.0f)));
}

fl::Text& AddText(fl::SceneObject& object, const fl::ContentReader& e, std::string string) {
  auto& text = object.AddComponent<fl::Text>();
  text.SetString(std::move(string));
  text.SetFontSize(e.Int("fontSize", 40));
  text.SetColor(e.Color("textColor", fl::Color(1.0f)));
  text.SetAlignment(fl::Text::Alignment::MiddleCenter);
  text.SetWrap(false);
  return text;
}

// A child that covers its parent's rectangle and shows one text.
fl::Text& AddLabel(fl::Scene& scene, fl::SceneObject& parent, std::string name, const fl::ContentReader& e,
                   std::string string) {
  fl::SceneObject& label = scene.CreateObject(std::move(name), &parent.GetTransform());
  auto& r = label.AddComponent<fl::UiRect>();
  r.SetAnchors(fl::Vec2(0.0f), fl::Vec2(1.0f));
  r.SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
  return AddText(label, e, std::move(string));
}

std::optional<PanelType> PanelTypeFromName(const std::string& name) {
  for (std::size_t i = 0; i < kPanelTypeNames.size(); ++i)
    if (kPanelTypeNames[i] == name) return static_cast<PanelType>(i);
  return std::nullopt;
}

std::optional<GetCurrentLevel::TextType> CaptionFromName(const std::string& name) {
  if (name == "level") return GetCurrentLevel::TextType::level;
  if (name == "levelCompleted") return GetCurrentLevel::TextType::levelCompleted;
  if (name == "levelFailed") return GetCurrentLevel::TextType::levelFailed;
  return std::nullopt;
}

// What a button named in the content does; the panel's DevPanel for the two developer actions.
std::function<void()> ActionFor(const std::string& name, DevPanel* dev) {
  static const std::map<std::string, std::function<void()>> kPanelActions{
      {"StartGame", [] { PanelManager::manager->StartGame(); }},
      {"NextScene", [] { PanelManager::manager->NextScene(); }},
      {"ReloadScene", [] { PanelManager::manager->ReloadScene(); }},
      {"MenuPanel", [] { PanelManager::manager->MenuPanel(); }},
      {"SettingsPanel", [] { PanelManager::manager->SettingsPanel(); }},
      {"DevPanel", [] { PanelManager::manager->DevPanel(); }},
  };
  if (auto it = kPanelActions.find(name); it != kPanelActions.end()) return it->second;
  if (dev && name == "DevSet") return [dev] { dev->Call(); };
  if (dev && name == "DevReset") return [dev] { dev->ResetData(); };
  return nullptr;
}

void Fail(const fl::ContentReader& file, const std::string& field, const std::string& message) {
  fl::Log::Error(file.File() + ": field \"" + field + "\": " + message);
}

// One element of a panel; false (after logging) for content it cannot build.
bool BuildElement(fl::Scene& scene, fl::SceneObject& panel, const fl::ContentReader& file,
                  const fl::ContentReader& e, DevPanel* dev) {
  fl::SceneObject& object = scene.CreateObject(e.String("name", "Element"), &panel.GetTransform());
  PlaceRect(object, e.Child("rect"));
  if (e.Bool("developmentOnly")) object.AddComponent<DisableOnRelease>();
  const std::string kind = e.String("kind", "image");
  if (kind == "button") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetColor(e.Color("color"));
    image.SetShape(fl::Image::ShapeHint::RoundedRectangle, 18.0f);
    auto& button = object.AddComponent<ButtonClick>();
    const std::string actionName = e.String("action");
    std::function<void()> action = ActionFor(actionName, dev);
    if (!action) {
      Fail(file, e.Path() + ".action", "expected a panel action, found \"" + actionName + "\"");
      return false;
    }
    button.onClick.push_back(std::move(action));
    button.singleClick = e.Bool("singleClick");
    button.callOnHold = e.Bool("callOnHold");
    AddLabel(scene, object, "Label", e, e.String("text"));
  } else if (kind == "caption") {
    const std::string caption = e.String("caption", "level");
    const auto type = CaptionFromName(caption);
    if (!type) {
      Fail(file, e.Path() + ".caption", "expected level, levelCompleted or levelFailed, found \"" + caption + "\"");
      return false;
    }
    AddText(object, e, "");
    object.AddComponent<GetCurrentLevel>(*type);
  } else if (kind == "text") {
    AddText(object, e, e.String("text"));
  } else if (kind == "image") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetColor(e.Color("color"));
    image.SetCatchesPointer(false);
    if (e.String("shape") == "circle") image.SetShape(fl::Image::ShapeHint::Circle);
  } else if (kind == "input") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetColor(e.Color("color"));
    auto& field = object.AddComponent<fl::InputField>();
    field.SetTextComponent(&AddLabel(scene, object, "Text", e, ""));
    fl::Text& placeholder = AddLabel(scene, object, "Placeholder", e, e.String("placeholder"));
    placeholder.SetColor(placeholder.Color() * fl::Color(1.0f, 1.0f, 1.0f, 0.5f));
    field.SetPlaceholder(&placeholder);
    field.SetValue(e.String("text"));
    if (dev) dev->ipf = &field;
  } else {
    Fail(file, e.Path() + ".kind", "expected button, caption, text, image or input, found \"" + kind + "\"");
    return false;
  }
  return true;
}

bool BuildPanels(fl::Scene& scene, fl::SceneObject& canvas, const fl::ContentReader& file) {
  for (const fl::ContentReader& p : file.RequireArray("panels")) {
    const std::string typeName = p.RequireString("type");
    const auto type = PanelTypeFromName(typeName);
    if (!file.Ok()) break;
    if (!type) {
      Fail(file, p.Path() + ".type", "expected a panel type (menu, game, win, lose, level, coins, settings, dev), "
                                     "found \"" + typeName + "\"");
      return false;
    }
    fl::SceneObject& panel = scene.CreateObject(p.String("name", typeName + " Panel"), &canvas.GetTransform());
    PlaceRect(panel, p.Child("rect"));
    panel.AddComponent<PanelTypeHolder>(*type);
    const fl::Color color = p.Color("color", fl::Color(0.0f));
    if (color.a > 0.0f) panel.AddComponent<fl::Image>().SetColor(color);
    DevPanel* dev = *type == PanelType::dev ? &panel.AddComponent<DevPanel>() : nullptr;
    for (const fl::ContentReader& e : p.Array("elements"))
      if (!BuildElement(scene, panel, file, e, dev)) return false;
  }
  if (!file.Ok()) {
    fl::Log::Error(file.Error());
    return false;
  }
  return g_raw.ok;
}

fl::CanvasScaler& AddScaler(fl::SceneObject& object, fl::Vec2 reference, float match) {
  auto& scaler = object.AddComponent<fl::CanvasScaler>();
  scaler.SetMode(fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetMatchMode(fl::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  scaler.SetReferenceResolution(reference);
  scaler.SetMatchFactor(match);
  return scaler;
}

std::optional<nlohmann::json> LoadContent(const char* name) {
  std::string error;
  auto json = fl::Resources::LoadJson(name, &error);
  if (!json) fl::Log::Error(error);
  return json;
}

// "levels.tutorialLevels": a list of whole numbers in 32 bits (absent: none).
bool ReadTutorialLevels(const nlohmann::json& game, std::vector<int>& out) {
  const auto levels = game.find("levels");
  if (levels == game.end() || !levels->is_object()) return true;
  const auto list = levels->find("tutorialLevels");
  if (list == levels->end()) return true;
  if (!list->is_array()) {
    fl::Log::Error("GameScene.json: field \"levels.tutorialLevels\": expected a list of whole numbers");
    return false;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& v = (*list)[i];
    const bool whole = v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
    if (!whole) {
      fl::Log::Error("GameScene.json: field \"levels.tutorialLevels[" + std::to_string(i) +
                     "]\": expected a whole number in 32 bits, found " + v.dump());
      return false;
    }
    out.push_back(static_cast<int>(v.get<long long>()));
  }
  return true;
}

// Malformed scene content stops the run with the message already logged.
void StopStartUp() {
  if (fl::Engine::HasCurrent()) fl::Engine::Current().Quit();
}

}  // namespace

void BuildGameScene(fl::Scene& scene) {
  const auto gameJson = LoadContent("GameScene");
  const auto panelJson = LoadContent("Panels");
  if (!gameJson || !panelJson) return StopStartUp();
  const fl::ContentReader game("GameScene.json", *gameJson);
  const fl::ContentReader panels("Panels.json", *panelJson);

  fl::SceneObject& cameraObject = scene.CreateObject("Main Camera");
  const fl::ContentReader camera = game.Child("camera");
  cameraObject.GetTransform().SetLocalPosition(camera.Vec3("position", fl::Vec3(0.0f, 3.0f, -6.0f)));
  cameraObject.GetTransform().SetLocalEulerAngles(camera.Vec3("rotation"));
  auto& cam = cameraObject.AddComponent<fl::Camera>();
  cam.SetMain(true);
  cam.SetFieldOfView(camera.Float("fieldOfView", 60.0f));
  cam.SetBackgroundColor(camera.Color("background", cam.BackgroundColor()));

  fl::SceneObject& spawnerObject = scene.CreateObject("Level Spawner");
  auto& spawner = spawnerObject.AddComponent<LevelSpawnManager>();
  const fl::ContentReader levels = game.Child("levels");
  spawner.levelCount = levels.RequireInt("levelCount");
  if (!ReadTutorialLevels(*gameJson, spawner.tutorialLevels)) return StopStartUp();
  spawner.instantiate = InstantiateLevelTemplate;

  scene.CreateObject("Game Manager").AddComponent<GameManager>();

  g_raw = RawContent{&*panelJson, "Panels.json", true};
  const fl::Vec2 reference = ReadVec2(panels, "referenceResolution", fl::Vec2(720.0f, 1280.0f));
  const float match = panels.Float("matchWidthOrHeight", 0.5f);
  fl::SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<fl::Canvas>();
  AddScaler(canvas, reference, match);
  canvas.AddComponent<PanelManager>();
  if (!game.Ok()) {
    fl::Log::Error(game.Error());
    return StopStartUp();
  }
  const bool built = BuildPanels(scene, canvas, panels);
  g_raw = RawContent{};
  if (!built) return StopStartUp();

  fl::SceneObject& fadeCanvas = scene.CreateObject("Fade Canvas");
  fadeCanvas.AddComponent<fl::Canvas>().SetSortOrder(kFadeSortOrder);
  AddScaler(fadeCanvas, reference, match);
  fl::SceneObject& fade = scene.CreateObject("Fade", &fadeCanvas.GetTransform());
  auto& fadeRect = fade.AddComponent<fl::UiRect>();
  fadeRect.SetAnchors(fl::Vec2(0.0f), fl::Vec2(1.0f));
  fadeRect.SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
  fade.AddComponent<fl::Image>().SetColor(fl::Color(0.0f, 0.0f, 0.0f, 1.0f));
  fade.AddComponent<FadeScript>();
}
