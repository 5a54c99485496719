/*
 * Turns the game's three JSON files, GameScene, Panels and Progression, into scene objects.
 * BuildGameScene makes the camera, the level spawner and the managers first, because PanelBuilder
 * writes pointers to the parts it builds into the HUD and the game manager. PanelBuilder then
 * walks the panel file recursively, taking placement and text from that file and curves and costs
 * from the progression file. Wrong names are logged where they are found, while missing or
 * mistyped fields stay in the reader until its Ok() is checked. After each failed step the build
 * stops, so later steps can rely on the earlier ones.
 */
#include "scenes/GameScene.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "combat/CameraShake.h"
#include "devtools/DevPanel.h"
#include "devtools/DisableOnRelease.h"
#include "framework/ButtonClick.h"
#include "framework/FadeScript.h"
#include "framework/GetCurrentLevel.h"
#include "framework/PanelManager.h"
#include "framework/PanelType.h"
#include "framework/PanelTypeHolder.h"
#include "framework/ScreenEffectsScaler.h"
#include "framework/SettingToggle.h"
#include "framework/TextType.h"
#include "platform/content/ContentReader.h"
#include "platform/content/Resources.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Templates.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "progression/GameManager.h"
#include "progression/GlobalSettings.h"
#include "progression/MultiplierButton.h"
#include "progression/UIManager.h"
#include "progression/UIMoveManager.h"
#include "progression/UIMover.h"
#include "progression/UpgradeButton.h"
#include "scenes/CombatSetup.h"
#include "scenes/LevelTemplate.h"
#include "scenes/WorldSetup.h"
#include "world/CanvasModifier.h"
#include "world/CustomPopUp.h"
#include "world/DepthTextureMode.h"
#include "world/FOVScaler.h"
#include "world/LevelSpawnManager.h"
#include "world/PanelSafeArea.h"
#include "world/TextScript.h"
#include "world/WideLayout.h"

using namespace StandardAssets;

namespace {

// The sort order of the fade's canvas: above every panel.
constexpr int kFadeSortOrder = 1000;

// The coin template's name.
constexpr const char* kCoinTemplate = "Coin";
// The sort order of the coin layer's canvas: above the panels, below the fade.
constexpr int kCoinSortOrder = 500;

// Reads a placement with the whole parent as the default: anchors from 0 to 1 and no offsets.
// PlaceRect and both halves of PlaceWide go through here, so the same missing field means the same
// thing in each.
WideLayout::Placement PlacementOf(const fl::ContentReader& rect) {
  WideLayout::Placement p;
  p.anchorMin = rect.Vec2("anchorMin", fl::Vec2(0.0f));
  p.anchorMax = rect.Vec2("anchorMax", fl::Vec2(1.0f));
  p.offsetMin = rect.Vec2("offsetMin", fl::Vec2(0.0f));
  p.offsetMax = rect.Vec2("offsetMax", fl::Vec2(0.0f));
  return p;
}

// Adds the UiRect itself, so it is called once for an object, before anything that looks the
// rectangle up with GetComponent, such as the moneyIcon role.
void PlaceRect(fl::SceneObject& object, const fl::ContentReader& rect) {
  auto& r = object.AddComponent<fl::UiRect>();
  const WideLayout::Placement p = PlacementOf(rect);
  r.SetAnchors(p.anchorMin, p.anchorMax);
  r.SetOffsets(p.offsetMin, p.offsetMax);
}

// "wideRect": where the element goes on screens wider than a phone's.
void PlaceWide(fl::SceneObject& object, const fl::ContentReader& e) {
  // Without "wideRect" no WideLayout is added and the element keeps the one placement that
  // PlaceRect gave it.
  if (!e.Has("wideRect")) return;
  auto& layout = object.AddComponent<WideLayout>();
  // The tall placement comes from the same "rect" that PlaceRect has applied, so the layout holds
  // both placements itself and needs no content later.
  layout.tall = PlacementOf(e.Child("rect"));
  layout.wide = PlacementOf(e.Child("wideRect"));
}

// Logs at once and leaves the reader's own error state as it was. Ok() does not report this
// failure, so each caller has to return false itself.
void Fail(const fl::ContentReader& file, const std::string& field, const std::string& message) {
  fl::Log::Error(file.File() + ": field \"" + field + "\": " + message);
}

// The element's text style ("style", `fallback` when absent); an unknown name is an error of
// the panel content.
TextType StyleOf(const fl::ContentReader& e, TextType fallback) {
  if (!e.Has("style")) return fallback;
  const std::string name = e.String("style");
  if (const auto type = TextTypeFromName(name)) return *type;
  // Reject leaves the error with the reader instead of stopping here. Building goes on with the
  // fallback style, and the error comes out when the panel reader is checked.
  e.Reject("style", "expected none, t1, t2, t3, t4 or b1, found \"" + name + "\"");
  return fallback;
}

// Every interface text takes its look from a shared style; its size is the design size, from
// which it shrinks until it fits its box (long levels and sums, narrow or wide screens).
void Style(fl::Text& text, TextType style) {
  // The size is read from the text, so the font size must be set before this is called. The lower
  // bound is a third of it, in whole numbers: 40 may shrink to 13, and a size of 2 gives 0, which
  // is raised to 1.
  const int size = text.FontSize();
  text.SetBestFit(true);
  text.SetBestFitSizes(std::max(1, size / 3), size);
  text.Owner().AddComponent<TextScript>(size, style).shrinkToFit = true;
}

// Shared by labels and by elements that are themselves a text. The order matters: Style comes last
// because it takes the font size just set as the design size. With wrapping off, a string too long
// for its box has to shrink rather than break into more lines.
fl::Text& AddText(fl::SceneObject& object, const fl::ContentReader& e, std::string string,
                  TextType fallbackStyle = TextType::t3) {
  auto& text = object.AddComponent<fl::Text>();
  text.SetString(std::move(string));
  text.SetFontSize(e.Int("fontSize", 40));
  text.SetColor(e.Color("textColor", fl::Color(1.0f)));
  text.SetAlignment(fl::Text::Alignment::MiddleCenter);
  text.SetWrap(false);
  Style(text, StyleOf(e, fallbackStyle));
  return text;
}

// A child that covers its parent's rectangle and shows one text.
fl::Text& AddLabel(fl::Scene& scene, fl::SceneObject& parent, std::string name, const fl::ContentReader& e,
                   std::string string, TextType fallbackStyle = TextType::t2) {
  // The label has no content entry of its own: font size, colour and style are read from the
  // parent element's entry `e`. That is why a button's "textColor" and "style" apply to its label.
  fl::SceneObject& label = scene.CreateObject(std::move(name), &parent.GetTransform());
  auto& r = label.AddComponent<fl::UiRect>();
  r.SetAnchors(fl::Vec2(0.0f), fl::Vec2(1.0f));
  r.SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
  return AddText(label, e, std::move(string), fallbackStyle);
}

// The position in kPanelTypeNames is cast straight to the enum, so the table must stay in the
// enum's order. The match is exact, and an unknown name gives nullopt, which BuildPanels reports.
std::optional<PanelType> PanelTypeFromName(const std::string& name) {
  for (std::size_t i = 0; i < kPanelTypeNames.size(); ++i)
    if (kPanelTypeNames[i] == name) return static_cast<PanelType>(i);
  return std::nullopt;
}

// Names are matched exactly, including case. BuildElement turns a nullopt into an error that lists
// the accepted names.
std::optional<GetCurrentLevel::TextType> CaptionFromName(const std::string& name) {
  if (name == "level") return GetCurrentLevel::TextType::level;
  if (name == "levelCompleted") return GetCurrentLevel::TextType::levelCompleted;
  if (name == "levelFailed") return GetCurrentLevel::TextType::levelFailed;
  return std::nullopt;
}

// What a button named in the content does; the panel's DevPanel for the two developer actions.
std::function<void()> ActionFor(const std::string& name, DevPanel* dev) {
  // The map is built once, on the first call, and shared by all buttons. Each action reads
  // PanelManager::manager when it runs, not when the button is built, so nothing here ties a
  // button to one particular manager.
  static const std::map<std::string, std::function<void()>> kPanelActions{
      {"StartGame", [] { PanelManager::manager->StartGame(); }},
      {"NextScene", [] { PanelManager::manager->NextScene(); }},
      {"ReloadScene", [] { PanelManager::manager->ReloadScene(); }},
      {"MenuPanel", [] { PanelManager::manager->MenuPanel(); }},
      {"SettingsPanel", [] { PanelManager::manager->SettingsPanel(); }},
      {"DevPanel", [] { PanelManager::manager->DevPanel(); }},
      {"PausePanel", [] { PanelManager::manager->PausePanel(); }},
      {"ResumeGame", [] { PanelManager::manager->ResumeGame(); }},
      {"QuitPanel", [] { PanelManager::manager->QuitPanel(); }},
      {"QuitGame", [] { PanelManager::manager->QuitGame(); }},
  };
  if (auto it = kPanelActions.find(name); it != kPanelActions.end()) return it->second;
  // These two hold a plain pointer to the panel's DevPanel, which must live as long as the button;
  // the button sits below that panel. Outside the dev panel `dev` is null, so "DevSet" there falls
  // through and is reported like an unknown action.
  if (dev && name == "DevSet") return [dev] { dev->Call(); };
  if (dev && name == "DevReset") return [dev] { dev->ResetData(); };
  // This becomes an empty std::function, which BuildElement tests before it adds the action to a
  // button.
  return nullptr;
}

// Builds the panels of one panel file; holds the progression content and the HUD parts that
// the elements are wired to while it builds.
class PanelBuilder {
 public:
  // Keeps references, not copies, so the scene, both readers, the HUD and the game manager must
  // outlive the builder. The free BuildPanels uses it as a temporary for a single call.
  PanelBuilder(fl::Scene& scene, const fl::ContentReader& file, const fl::ContentReader& progression,
               UIManager& hud, GameManager& game)
      : scene_(scene), file_(file), progression_(progression), hud_(hud), game_(game) {}

  // Every panel of the file under `canvas`; false (after logging what it found) for content it
  // cannot build. Errors the reader kept are left for the caller to log.
  bool BuildPanels(fl::SceneObject& canvas);

 private:
  // One element of a panel.
  bool BuildElement(fl::SceneObject& panel, const fl::ContentReader& e, DevPanel* dev);
  // Works in turns with BuildElement: BuildElement passes the progression kinds here, and a group
  // passes its children back, so groups can be nested.
  bool BuildProgressionElement(fl::SceneObject& object, const fl::ContentReader& e, const std::string& kind,
                               DevPanel* dev);
  bool BuildBar(fl::SceneObject& object, const fl::ContentReader& e);
  bool BuildUpgrade(fl::SceneObject& object, const fl::ContentReader& e);
  bool BuildBoost(fl::SceneObject& object, const fl::ContentReader& e);
  // The HUD's reference to the element named by its "role".
  bool AssignRole(fl::SceneObject& object, const fl::ContentReader& e);

  fl::Scene& scene_;
  // The two readers keep their errors apart. A bad progression entry does not show in file_.Ok(),
  // which is why the methods that read progression_ return its Ok() themselves.
  const fl::ContentReader& file_;
  const fl::ContentReader& progression_;
  UIManager& hud_;
  GameManager& game_;
};

// Must agree with BuildProgressionElement, which treats a listed kind it does not test for as a
// group. A new kind added here alone would be built as a group without any error.
const std::vector<std::string> kProgressionKinds{"bar", "group", "upgrade", "boost"};

// One element of a panel; false (after logging) for content it cannot build.
bool PanelBuilder::BuildElement(fl::SceneObject& panel, const fl::ContentReader& e, DevPanel* dev) {
  // The object is created and placed before its kind is known, so a failure further down leaves a
  // partly built element in the scene. That is acceptable because BuildGameScene stops the run on
  // a failed build.
  fl::SceneObject& object = scene_.CreateObject(e.String("name", "Element"), &panel.GetTransform());
  PlaceRect(object, e.Child("rect"));
  PlaceWide(object, e);
  if (e.Bool("developmentOnly")) object.AddComponent<DisableOnRelease>();
  const std::string kind = e.String("kind", "image");
  if (std::find(kProgressionKinds.begin(), kProgressionKinds.end(), kind) != kProgressionKinds.end()) {
    if (!BuildProgressionElement(object, e, kind, dev)) return false;
  } else if (kind == "button") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetColor(e.Color("color"));
    image.SetShape(fl::Image::ShapeHint::RoundedRectangle, 18.0f);
    auto& button = object.AddComponent<ButtonClick>();
    const std::string actionName = e.String("action");
    std::function<void()> action = ActionFor(actionName, dev);
    // An unknown action fails the build instead of leaving a button that does nothing when
    // clicked.
    if (!action) {
      Fail(file_, e.Path() + ".action", "expected a panel action, found \"" + actionName + "\"");
      return false;
    }
    button.onClick.push_back(std::move(action));
    button.singleClick = e.Bool("singleClick");
    button.callOnHold = e.Bool("callOnHold");
    if (e.Has("sprite")) {
      // An icon in the label's colour instead of the label, inset from the button's edge.
      fl::SceneObject& icon = scene_.CreateObject("Icon", &object.GetTransform());
      auto& r = icon.AddComponent<fl::UiRect>();
      // The icon covers the middle 64 percent of the button each way, from 0.18 to 0.82: on a
      // button 100 units wide it is 64 wide.
      r.SetAnchors(fl::Vec2(0.18f), fl::Vec2(0.82f));
      r.SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
      auto& sprite = icon.AddComponent<fl::Image>();
      // The icon lies over the button's own image, so it lets the pointer through to it.
      sprite.SetCatchesPointer(false);
      sprite.SetColor(e.Color("textColor", fl::Color(1.0f)));
      sprite.SetSprite(e.String("sprite"));
    } else {
      AddLabel(scene_, object, "Label", e, e.String("text"));
    }
  } else if (kind == "setting") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetShape(fl::Image::ShapeHint::RoundedRectangle, 18.0f);
    const std::string settingName = e.String("setting");
    const auto setting = SettingToggle::SettingFromName(settingName);
    if (!setting) {
      Fail(file_, e.Path() + ".setting",
           "expected effectsVolume, musicVolume, haptics, screenEffects or holdToStrike, found \"" +
               settingName + "\"");
      return false;
    }
    auto& toggle = object.AddComponent<SettingToggle>();
    toggle.setting = *setting;
    toggle.caption = e.String("text");
    toggle.image = &image;
    // The toggle's own colours serve as the fallback, so content without "color" or "offColor"
    // keeps what the component starts with.
    toggle.onColor = e.Color("color", toggle.onColor);
    toggle.offColor = e.Color("offColor", toggle.offColor);
    toggle.label = &AddLabel(scene_, object, "Label", e, "");
    // Called once the setting, caption, image, colours and label are all in place, so that the
    // first refresh has everything that was read from the content.
    toggle.Refresh();
    // The capture refers to the component itself, not to the local name, so it stays valid after
    // this function returns. It relies on the toggle staying at its address for as long as the
    // button on the same object can be clicked.
    object.AddComponent<ButtonClick>().onClick.push_back([&toggle] { toggle.Next(); });
  } else if (kind == "caption") {
    const std::string caption = e.String("caption", "level");
    const auto type = CaptionFromName(caption);
    if (!type) {
      Fail(file_, e.Path() + ".caption",
           "expected level, levelCompleted or levelFailed, found \"" + caption + "\"");
      return false;
    }
    // The text is added before GetCurrentLevel, so the object already has one when that component
    // joins it. A caption defaults to style t1, where a plain text defaults to t3.
    AddText(object, e, "", TextType::t1);
    object.AddComponent<GetCurrentLevel>(*type);
  } else if (kind == "text") {
    AddText(object, e, e.String("text"));
  } else if (kind == "image") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetColor(e.Color("color"));
    // Picture elements let the pointer through, so one placed over a button does not take its
    // clicks.
    image.SetCatchesPointer(false);
    if (e.String("shape") == "circle") image.SetShape(fl::Image::ShapeHint::Circle);
    if (e.Has("sprite")) image.SetSprite(e.String("sprite"));
  } else if (kind == "input") {
    auto& image = object.AddComponent<fl::Image>();
    image.SetColor(e.Color("color"));
    auto& field = object.AddComponent<fl::InputField>();
    field.SetTextComponent(&AddLabel(scene_, object, "Text", e, "", TextType::b1));
    fl::Text& placeholder = AddLabel(scene_, object, "Placeholder", e, e.String("placeholder"), TextType::b1);
    // Multiplying by this colour keeps the hue and halves the opacity: a text colour with alpha
    // 1.0 gives a placeholder with 0.5. The typed text keeps the full colour, so the two can be
    // told apart.
    placeholder.SetColor(placeholder.Color() * fl::Color(1.0f, 1.0f, 1.0f, 0.5f));
    field.SetPlaceholder(&placeholder);
    field.SetValue(e.String("text"));
    // The dev panel keeps one field pointer, so with several inputs in that panel the last one
    // built is the one it uses.
    if (dev) dev->ipf = &field;
  } else {
    Fail(file_, e.Path() + ".kind",
         "expected button, setting, caption, text, image, input, bar, group, upgrade or boost, found \"" +
             kind + "\"");
    return false;
  }
  // The state is touched just when the content names it. This comes after the children are built,
  // so a hidden element is still complete when something shows it later.
  if (e.Has("active")) object.SetActive(e.Bool("active", true));
  // Roles come last because they may look up components that the kind has just added: moneyText
  // needs the Text to exist.
  return AssignRole(object, e);
}

// --- Progression elements: bars, groups, upgrade and boost buttons, and the HUD roles. ---

fl::SceneObject& Part(fl::Scene& scene, fl::SceneObject& parent, std::string name, fl::Vec2 anchorMin,
                      fl::Vec2 anchorMax, fl::Vec2 offsetMin = fl::Vec2(0.0f),
                      fl::Vec2 offsetMax = fl::Vec2(0.0f)) {
  // Anchors are fractions of the parent and offsets are distances from them. Anchors 0 to 1 with
  // offsets 4 and -4 give a child inset by 4 on each side. Since a UiRect is always added, callers
  // may fetch it from the returned object without a null check.
  fl::SceneObject& object = scene.CreateObject(std::move(name), &parent.GetTransform());
  auto& r = object.AddComponent<fl::UiRect>();
  r.SetAnchors(anchorMin, anchorMax);
  r.SetOffsets(offsetMin, offsetMax);
  return object;
}

// For the painted parts of a larger control. They do not catch the pointer, so a press reaches the
// image on the control's own object, where the ButtonClick sits. The reference is returned so that
// callers can change shape, sprite or fill afterwards.
fl::Image& PlainImage(fl::SceneObject& object, fl::Color color, bool rounded = true) {
  auto& image = object.AddComponent<fl::Image>();
  image.SetColor(color);
  image.SetCatchesPointer(false);
  if (rounded) image.SetShape(fl::Image::ShapeHint::RoundedRectangle, 14.0f);
  return image;
}

// The counterpart of AddText for parts laid out in code: size, colour and style come from the
// caller, not from an element's entry. Here too Style runs after the font size is set, because it
// derives the shrink range from it.
fl::Text& PartText(fl::Scene& scene, fl::SceneObject& parent, std::string name, fl::Vec2 anchorMin,
                   fl::Vec2 anchorMax, std::string string, int size, fl::Color color,
                   TextType style = TextType::t3) {
  fl::SceneObject& object = Part(scene, parent, std::move(name), anchorMin, anchorMax);
  auto& text = object.AddComponent<fl::Text>();
  text.SetString(std::move(string));
  text.SetFontSize(size);
  text.SetColor(color);
  text.SetAlignment(fl::Text::Alignment::MiddleCenter);
  text.SetWrap(false);
  Style(text, style);
  return text;
}

// A pop-up's curves from the progression content ("popUps.<name>").
void LoadPopUp(CustomPopUp& popUp, const fl::ContentReader& entry) {
  // A missing curve is recorded in the reader and not logged here, so whoever calls this has to
  // check that reader's Ok() afterwards.
  popUp.popUpCurve = entry.RequireCurve("popUpCurve");
  popUp.popDownCurve = entry.RequireCurve("popDownCurve");
  popUp.onlyY = entry.Bool("onlyY");
}

// As with the panel types, the index is the enum value, so the name table and UpgradeType must
// keep the same order.
std::optional<UpgradeButton::UpgradeType> UpgradeTypeFromName(const std::string& name) {
  for (std::size_t i = 0; i < UpgradeButton::kUpgradeTypeNames.size(); ++i)
    if (UpgradeButton::kUpgradeTypeNames[i] == name) return static_cast<UpgradeButton::UpgradeType>(i);
  return std::nullopt;
}

std::optional<MultiplierButtonType> BoostTypeFromName(const std::string& name) {
  // Starts at 1, so the name at index 0 is not accepted as a boost and content that uses it gets
  // the same error as an unknown name.
  for (std::size_t i = 1; i < kMultiplierButtonTypeNames.size(); ++i)
    if (kMultiplierButtonTypeNames[i] == name) return static_cast<MultiplierButtonType>(i);
  return std::nullopt;
}

// Builds a backdrop with a fill inset by 4 and gives the HUD a pointer to the fill. The "bar" name
// decides which pointer is set; a second bar with the same name would replace the first one there.
bool PanelBuilder::BuildBar(fl::SceneObject& object, const fl::ContentReader& e) {
  PlainImage(object, e.Color("color", fl::Color(0.0f, 0.0f, 0.0f, 0.5f)), false);
  fl::SceneObject& fillObject =
      Part(scene_, object, "Fill", fl::Vec2(0.0f), fl::Vec2(1.0f), fl::Vec2(4.0f), fl::Vec2(-4.0f));
  fl::Image& fill = PlainImage(fillObject, e.Color("fillColor", fl::Color(0.3f, 0.9f, 0.3f, 1.0f)), false);
  fill.SetFill(fl::Image::FillMethod::Horizontal);
  fill.SetFillOrigin(0);
  if (e.Has("text"))
    PartText(scene_, object, "Label", fl::Vec2(0.0f), fl::Vec2(1.0f), e.String("text"), e.Int("fontSize", 28),
             e.Color("textColor", fl::Color(1.0f)), StyleOf(e, TextType::t3));
  // The two health bars start full and the level bar starts at zero. The enemy bar also hands over
  // its whole object, so the HUD can reach the backdrop together with the fill.
  const std::string bar = e.String("bar");
  if (bar == "player") {
    fill.SetFillAmount(1.0f);
    hud_.playerFill = &fill;
  } else if (bar == "enemy") {
    fill.SetFillAmount(1.0f);
    hud_.enemyFill = &fill;
    hud_.enemyBar = &object;
  } else if (bar == "level") {
    fill.SetFillAmount(0.0f);
    hud_.levelProgrogressBar = &fill;
  } else {
    Fail(file_, e.Path() + ".bar", "expected player, enemy or level, found \"" + bar + "\"");
    return false;
  }
  return true;
}

// Joins two files: the panel element gives place, title and colour, and its "upgrade" key picks
// the entry under "upgrades" in the progression file that gives type, curves and advert settings.
// The finished button starts in its "can buy" look, with the other states built but hidden.
bool PanelBuilder::BuildUpgrade(fl::SceneObject& object, const fl::ContentReader& e) {
  const std::string key = e.RequireString("upgrade");
  const fl::ContentReader entry = progression_.Child("upgrades").RequireChild(key);
  const std::string typeName = entry.RequireString("type");
  const auto type = UpgradeTypeFromName(typeName);
  // Checked before the type, so that a missing key or type is reported as the reader's own error
  // and not a second time as an unknown type name.
  if (!file_.Ok() || !progression_.Ok()) return false;
  if (!type) {
    Fail(progression_, entry.Path() + ".type",
         "expected Health, Power or Income, found \"" + typeName + "\"");
    return false;
  }
  const fl::Color white(1.0f);
  auto& base = object.AddComponent<fl::Image>();
  base.SetColor(fl::Color(0.0f, 0.0f, 0.0f, 0.35f));
  base.SetShape(fl::Image::ShapeHint::RoundedRectangle, 18.0f);
  auto& button = object.AddComponent<UpgradeButton>();
  button.upgradeType = *type;
  button.isAdButton = entry.Bool("isAdButton");
  button.free = entry.Bool("free");
  // A negative count becomes 0 before the cast. Without that, -1 would turn into the largest
  // unsigned value.
  button.forceAD = static_cast<unsigned>(std::max(0, entry.Int("forceAD")));
  button.costsCurve = entry.RequireCurve("costsCurve");
  button.valueCurve = entry.RequireCurve("valueCurve");
  button.colCostsCan = entry.Color("colCostsCan", fl::Color(1.0f, 1.0f, 1.0f, 1.0f));
  button.colCostsCanNot = entry.Color("colCostsCanNot", fl::Color(1.0f, 0.45f, 0.4f, 1.0f));

  // Three backdrops of the same size lie on top of each other, one for each state. They are all
  // built visible, and two of them are switched off further down.
  fl::SceneObject& canBuy = Part(scene_, object, "Can Buy", fl::Vec2(0.0f), fl::Vec2(1.0f));
  PlainImage(canBuy, e.Color("color", fl::Color(0.25f, 0.65f, 0.3f, 1.0f)));
  fl::SceneObject& canNotBuy = Part(scene_, object, "Can Not Buy", fl::Vec2(0.0f), fl::Vec2(1.0f));
  PlainImage(canNotBuy, fl::Color(0.35f, 0.35f, 0.38f, 1.0f));
  fl::SceneObject& canAD = Part(scene_, object, "Can AD", fl::Vec2(0.0f), fl::Vec2(1.0f));
  PlainImage(canAD, fl::Color(0.25f, 0.45f, 0.85f, 1.0f));
  button.canBuy = &canBuy;
  button.canNotBuy = &canNotBuy;
  button.canAD = &canAD;

  PartText(scene_, object, "Title", fl::Vec2(0.0f, 0.8f), fl::Vec2(1.0f, 0.98f), e.String("text", typeName),
           30, white);
  button.txtLevel = &PartText(scene_, object, "Level", fl::Vec2(0.0f, 0.64f), fl::Vec2(1.0f, 0.8f), "", 24,
                              white, TextType::t4);
  button.txtValueNow = &PartText(scene_, object, "Value Now", fl::Vec2(0.02f, 0.4f), fl::Vec2(0.46f, 0.62f),
                                 "", 24, white, TextType::t4);
  fl::Text& arrow = PartText(scene_, object, "Arrow", fl::Vec2(0.45f, 0.4f), fl::Vec2(0.55f, 0.62f), ">", 22,
                             white, TextType::t4);
  button.arrow = &arrow.Owner();
  button.txtValueNext = &PartText(scene_, object, "Value Next", fl::Vec2(0.54f, 0.4f), fl::Vec2(0.98f, 0.62f),
                                  "", 24, white, TextType::t4);
  // Values grow to six figures and more; they shrink to their slot rather than run into the arrow.
  for (fl::Text* value : {button.txtValueNow, button.txtValueNext}) {
    // PartText has already allowed these to shrink from 24 to a third of it, 8. Setting the range
    // again raises the lower bound to 12.
    value->SetBestFit(true);
    value->SetBestFitSizes(12, 24);
  }
  // Spans the full width of the band that the current value, arrow and next value share, so it
  // would overlap them if shown together with them. It therefore starts disabled. Here the text
  // component is switched off, while the "Max" part below has its whole object switched off.
  button.txtValueNowMax = &PartText(scene_, object, "Value Max", fl::Vec2(0.0f, 0.4f), fl::Vec2(1.0f, 0.62f),
                                    "", 26, white, TextType::t4);
  button.txtValueNowMax->SetEnabled(false);

  fl::SceneObject& costs = Part(scene_, object, "Costs", fl::Vec2(0.08f, 0.06f), fl::Vec2(0.92f, 0.34f));
  PlainImage(costs, fl::Color(0.0f, 0.0f, 0.0f, 0.35f));
  // Both anchors are the same point, the middle of the left edge, so the offsets alone set the
  // size: 6 to 34 across and -14 to 14 up, a square of 28 that does not stretch with the button.
  fl::SceneObject& coin = Part(scene_, costs, "Coin", fl::Vec2(0.0f, 0.5f), fl::Vec2(0.0f, 0.5f),
                               fl::Vec2(6.0f, -14.0f), fl::Vec2(34.0f, 14.0f));
  PlainImage(coin, fl::Color(1.0f), false).SetSprite("coin");
  fl::Text& cost =
      PartText(scene_, costs, "Cost", fl::Vec2(0.25f, 0.0f), fl::Vec2(1.0f, 1.0f), "", 28, white);
  button.costs = &costs;
  button.txtCosts = &cost;

  // Takes exactly the slot of "Costs", so just one of the two should be visible at a time; the
  // button starts with the costs.
  fl::Text& maxText = PartText(scene_, object, "Max", fl::Vec2(0.08f, 0.06f), fl::Vec2(0.92f, 0.34f), "MAX",
                               24, fl::Color(1.0f, 0.85f, 0.2f, 1.0f), TextType::t2);
  button.max = &maxText.Owner();
  button.max->SetActive(false);
  // A badge fixed to the button's corner at anchor (1, 1). It is 52 by 40 units, from -46 to 6 and
  // from -30 to 10, and so sticks out 6 and 10 beyond the edges.
  fl::SceneObject& ad = Part(scene_, object, "Ad", fl::Vec2(1.0f, 1.0f), fl::Vec2(1.0f, 1.0f),
                             fl::Vec2(-46.0f, -30.0f), fl::Vec2(6.0f, 10.0f));
  PlainImage(ad, fl::Color(0.95f, 0.75f, 0.1f, 1.0f));
  PartText(scene_, ad, "Label", fl::Vec2(0.0f), fl::Vec2(1.0f), "AD", 22, fl::Color(0.1f, 0.1f, 0.1f, 1.0f),
           TextType::b1);
  button.ad = &ad;
  canNotBuy.SetActive(false);
  canAD.SetActive(false);
  ad.SetActive(false);

  auto& click = object.AddComponent<ButtonClick>();
  click.onClick.push_back([&button] { button.Upgrade(); });
  // A button goes into one of two lists, never both. The "tutorial" role is used up here, which is
  // why AssignRole accepts it without doing anything.
  if (e.String("role") == "tutorial")
    hud_.tutorialUpgradeButtons.push_back(&button);
  else
    game_.upgradeButtons.push_back(&button);
  // The curves were read after the check above, so a missing one shows up here. Errors in the
  // panel file are caught by the final check in BuildPanels.
  return progression_.Ok();
}

// Builds a round timer of 88 by 88 units around the parent's centre and returns pointers to its
// parts. The scene owns the parts; the struct merely refers to them. The flags that tell the boost
// timer from the cool-down timer are left for the caller to set.
MultiplierButton::Timer BuildTimer(fl::Scene& scene, fl::SceneObject& parent, std::string name,
                                   fl::Color color, const fl::ContentReader& popUp) {
  fl::SceneObject& object =
      Part(scene, parent, std::move(name), fl::Vec2(0.5f), fl::Vec2(0.5f), fl::Vec2(-44.0f), fl::Vec2(44.0f));
  PlainImage(object, fl::Color(0.0f, 0.0f, 0.0f, 0.6f), false).SetShape(fl::Image::ShapeHint::Circle);
  fl::SceneObject& fillObject =
      Part(scene, object, "Fill", fl::Vec2(0.0f), fl::Vec2(1.0f), fl::Vec2(4.0f), fl::Vec2(-4.0f));
  fl::Image& fill = PlainImage(fillObject, color, false);
  fill.SetShape(fl::Image::ShapeHint::Circle);
  fill.SetFill(fl::Image::FillMethod::Radial360);
  fill.SetFillOrigin(2);
  fl::Text& text =
      PartText(scene, object, "Seconds", fl::Vec2(0.0f), fl::Vec2(1.0f), "", 36, fl::Color(1.0f));
  LoadPopUp(object.AddComponent<CustomPopUp>(), popUp);
  MultiplierButton::Timer timer;
  timer.timerObject = &object;
  timer.timerPos = object.GetComponent<fl::UiRect>();
  timer.text = &text;
  timer.fill = &fill;
  return timer;
}

// The boost's name does two jobs: it selects the enum value and it is the key of the entry under
// "boosts". The button gets both of its timers here and is added to the HUD's list.
bool PanelBuilder::BuildBoost(fl::SceneObject& object, const fl::ContentReader& e) {
  const std::string typeName = e.RequireString("boost");
  const auto type = BoostTypeFromName(typeName);
  // A missing "boost" field is the reader's error, so this returns before the name could be logged
  // as unknown too.
  if (!file_.Ok()) return false;
  if (!type) {
    Fail(file_, e.Path() + ".boost", "expected xCash or xPower, found \"" + typeName + "\"");
    return false;
  }
  const fl::ContentReader entry = progression_.Child("boosts").RequireChild(typeName);
  auto& base = object.AddComponent<fl::Image>();
  // Fully transparent, since the visible discs are the two child backs. Those let the pointer
  // through, so this image is what a press on the button can hit.
  base.SetColor(fl::Color(0.0f, 0.0f, 0.0f, 0.0f));
  base.SetShape(fl::Image::ShapeHint::Circle);
  auto& button = object.AddComponent<MultiplierButton>();
  button.multiplierButtonType = *type;
  // Each number falls back to the component's own value, so an entry may name just the ones it
  // changes.
  button.multiplyValue = entry.Float("multiplyValue", button.multiplyValue);
  button.effectDuration = entry.Float("effectDuration", button.effectDuration);
  button.coolDownDuration = entry.Float("coolDownDuration", button.coolDownDuration);
  fl::SceneObject& activeBack = Part(scene_, object, "Active Back", fl::Vec2(0.0f), fl::Vec2(1.0f));
  PlainImage(activeBack, e.Color("color", fl::Color(0.6f, 0.3f, 0.85f, 1.0f)), false)
      .SetShape(fl::Image::ShapeHint::Circle);
  fl::SceneObject& deactiveBack = Part(scene_, object, "Deactive Back", fl::Vec2(0.0f), fl::Vec2(1.0f));
  PlainImage(deactiveBack, fl::Color(0.35f, 0.35f, 0.38f, 1.0f), false)
      .SetShape(fl::Image::ShapeHint::Circle);
  deactiveBack.SetActive(false);
  button.activeBack = &activeBack;
  button.deactiveBack = &deactiveBack;
  PartText(scene_, object, "Label", fl::Vec2(0.0f), fl::Vec2(1.0f), e.String("text", typeName),
           e.Int("fontSize", 30), fl::Color(1.0f), StyleOf(e, TextType::t3));
  // The running timer glides to a spot beside the button.
  const fl::Vec2 toAnchor = e.Vec2("timerOffset", fl::Vec2(0.0f, 110.0f));
  // The anchor has the timers' size, 44 to each side of the offset. With the default offset (0,
  // 110) it spans -44 to 44 across and 66 to 154 up. It has a rectangle and no image, so it marks
  // a place without being drawn.
  fl::SceneObject& anchor = Part(scene_, object, "Timer Anchor", fl::Vec2(0.5f), fl::Vec2(0.5f),
                                 toAnchor - fl::Vec2(44.0f), toAnchor + fl::Vec2(44.0f));
  button.timerPos = anchor.GetComponent<fl::UiRect>();
  const fl::ContentReader popUp = progression_.Child("popUps").RequireChild("timer");
  MultiplierButton::Timer boost =
      BuildTimer(scene_, object, "Boost Timer", fl::Color(0.3f, 0.85f, 0.4f, 1.0f), popUp);
  boost.useThis = true;
  MultiplierButton::Timer coolDown =
      BuildTimer(scene_, object, "Cool Down Timer", fl::Color(0.85f, 0.4f, 0.3f, 1.0f), popUp);
  coolDown.reUseTimer = true;
  // The structs are copied here, so useThis and reUseTimer have to be set before this line; a
  // later change to the locals would not reach the button.
  button.timers = {boost, coolDown};
  auto& click = object.AddComponent<ButtonClick>();
  click.onClick.push_back([&button] { button.Multiply(); });
  hud_.multiplierButtons.push_back(&button);
  return progression_.Ok();
}

// What is neither bar, upgrade nor boost is built as a group, which is correct as long as
// BuildElement lets through just the kinds in kProgressionKinds.
bool PanelBuilder::BuildProgressionElement(fl::SceneObject& object, const fl::ContentReader& e,
                                           const std::string& kind, DevPanel* dev) {
  if (kind == "bar") return BuildBar(object, e);
  if (kind == "upgrade") return BuildUpgrade(object, e);
  if (kind == "boost") return BuildBoost(object, e);
  // A group: an optional backdrop and its own elements.
  const fl::Color color = e.Color("color", fl::Color(0.0f));
  // A group without a visible colour gets no image at all. With one, the backdrop lets the pointer
  // through unless "catchesPointer" is set.
  if (color.a > 0.0f) PlainImage(object, color).SetCatchesPointer(e.Bool("catchesPointer"));
  // The children are placed relative to the group's rectangle, and `dev` is passed on, so
  // developer buttons also work inside a group. The first child that fails ends the group.
  for (const fl::ContentReader& child : e.Array("elements"))
    if (!BuildElement(object, child, dev)) return false;
  return true;
}

// The HUD's references to panel elements, named by the element's "role".
bool PanelBuilder::AssignRole(fl::SceneObject& object, const fl::ContentReader& e) {
  const std::string role = e.String("role");
  // An element without a role needs nothing here, and "tutorial" has already been dealt with in
  // BuildUpgrade.
  if (role.empty() || role == "tutorial") return true;
  if (role == "moneyText") {
    hud_.moneyText = object.GetComponent<fl::Text>();
  } else if (role == "moneyIcon") {
    hud_.moneyIcon = object.GetComponent<fl::UiRect>();
    // The icon's pop-up curves come from the progression file, so this branch returns that
    // reader's state; the other roles do not touch it.
    LoadPopUp(object.AddComponent<CustomPopUp>(), progression_.Child("popUps").RequireChild("moneyIcon"));
    return progression_.Ok();
  } else if (role == "tapToPunch") {
    hud_.tapToPunch = &object;
  } else if (role == "upgradePanel") {
    hud_.upgradePanel = &object;
  } else if (role == "tutorialUpgradePanel") {
    hud_.tutorialUpgradePanel = &object;
  } else {
    Fail(file_, e.Path() + ".role",
         "expected moneyText, moneyIcon, tapToPunch, upgradePanel, tutorialUpgradePanel or tutorial, found "
         "\"" +
             role + "\"");
    return false;
  }
  // GetComponent gives null when the element has no Text of its own, for example on an image or a
  // group. Failing here keeps the HUD from starting with a null money text.
  if (role == "moneyText" && !hud_.moneyText) {
    Fail(file_, e.Path() + ".role", "moneyText needs a text element");
    return false;
  }
  return true;
}

// The coin layer: its own canvas above the panels, so coins keep flying whichever panel shows.
void BuildCoinLayer(fl::Scene& scene, const fl::ContentReader& coins, fl::Vec2 reference, float match);

bool PanelBuilder::BuildPanels(fl::SceneObject& canvas) {
  for (const fl::ContentReader& p : file_.RequireArray("panels")) {
    const std::string typeName = p.RequireString("type");
    const auto type = PanelTypeFromName(typeName);
    // Leaves the loop for the final return, which is false because the reader holds the error. It
    // is tested before the type, so a missing "type" is not also logged as an unknown one.
    if (!file_.Ok()) break;
    if (!type) {
      Fail(file_, p.Path() + ".type",
           "expected a panel type (menu, game, win, lose, level, coins, settings, dev), "
           "found \"" +
               typeName + "\"");
      return false;
    }
    // A panel that covers the screen keeps its backdrop there and holds its elements in a
    // safe-area child; any other panel is placed inside a safe-area frame of its own.
    const fl::ContentReader rect = p.Child("rect");
    // Compares exactly, with the same defaults as PlacementOf, so a panel without any rect fields
    // counts as covering the screen. An offset of a single unit is enough to make it a framed
    // panel instead.
    const bool fullScreen = rect.Vec2("anchorMin", fl::Vec2(0.0f)) == fl::Vec2(0.0f) &&
                            rect.Vec2("anchorMax", fl::Vec2(1.0f)) == fl::Vec2(1.0f) &&
                            rect.Vec2("offsetMin", fl::Vec2(0.0f)) == fl::Vec2(0.0f) &&
                            rect.Vec2("offsetMax", fl::Vec2(0.0f)) == fl::Vec2(0.0f);
    fl::SceneObject* parent = &canvas;
    if (!fullScreen) {
      // The frame lies between canvas and panel, so the panel's own anchors count from the safe
      // area and not from the screen's edges.
      parent = &Part(scene_, canvas, "Safe Area", fl::Vec2(0.0f), fl::Vec2(1.0f));
      parent->AddComponent<PanelSafeArea>();
    }
    fl::SceneObject& panel =
        scene_.CreateObject(p.String("name", typeName + " Panel"), &parent->GetTransform());
    PlaceRect(panel, rect);
    panel.AddComponent<PanelTypeHolder>(*type);
    const fl::Color color = p.Color("color", fl::Color(0.0f));
    if (color.a > 0.0f) panel.AddComponent<fl::Image>().SetColor(color);
    // Added before the elements are built, because buttons and the input field are wired to it.
    // For every other panel type the pointer stays null and the developer actions are refused.
    DevPanel* dev = *type == PanelType::dev ? &panel.AddComponent<DevPanel>() : nullptr;
    fl::SceneObject* holder = &panel;
    if (fullScreen) {
      holder = &Part(scene_, panel, "Safe Area", fl::Vec2(0.0f), fl::Vec2(1.0f));
      holder->AddComponent<PanelSafeArea>();
    }
    for (const fl::ContentReader& e : p.Array("elements"))
      if (!BuildElement(*holder, e, dev)) return false;
  }
  // Catches the errors that did not stop the loop, such as a rejected style name, so the build can
  // fail even though each element returned true.
  return file_.Ok();
}

// The content's scaling, refitted to the screen's shape when the canvas is created.
fl::CanvasScaler& AddScaler(fl::SceneObject& object, fl::Vec2 reference, float match) {
  // The panels, the coin layer and the fade all get their scaling here with the same two values,
  // so a length in one canvas matches the same length in the others.
  auto& scaler = object.AddComponent<fl::CanvasScaler>();
  scaler.SetMode(fl::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler.SetMatchMode(fl::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  scaler.SetReferenceResolution(reference);
  scaler.SetMatchFactor(match);
  object.AddComponent<CanvasModifier>();
  return scaler;
}

// The coin's look and speed are read once and stored in a template, from which coins are created
// by name. The reader's errors are not checked here: a missing curve or count is found by the
// caller's Ok() test straight afterwards.
void BuildCoinLayer(fl::Scene& scene, const fl::ContentReader& coins, fl::Vec2 reference, float match) {
  const fl::Curve speedCurve = coins.RequireCurve("speedCurve");
  const float size = coins.Float("size", 48.0f);
  const fl::Color color = coins.Color("color", fl::Color(1.0f));
  // The curve, size and colour are captured by value because the template is used after this
  // function has returned and its locals are gone.
  fl::Templates::Register(
      kCoinTemplate, [speedCurve, size, color](fl::Scene& target, fl::Transform* parent) -> fl::SceneObject& {
        fl::SceneObject& coin = target.CreateObject(kCoinTemplate, parent);
        auto& rect = coin.AddComponent<fl::UiRect>();
        rect.SetAnchors(fl::Vec2(0.0f), fl::Vec2(0.0f));
        // The rectangle is centred on its anchor point: a size of 48 gives offsets of -24 and 24,
        // so moving the coin moves its centre.
        rect.SetOffsets(fl::Vec2(-size * 0.5f), fl::Vec2(size * 0.5f));
        PlainImage(coin, color, false).SetSprite("coin");
        coin.AddComponent<UIMover>().speedCurve = speedCurve;
        return coin;
      });
  fl::SceneObject& layer = scene.CreateObject("Coin Layer");
  layer.AddComponent<fl::Canvas>().SetSortOrder(kCoinSortOrder);
  AddScaler(layer, reference, match);
  auto& mover = layer.AddComponent<UIMoveManager>();
  mover.prefObject = kCoinTemplate;
  mover.count = coins.RequireInt("count");
}

// Logs the failure itself and returns nullopt, so the caller just has to test the result.
std::optional<nlohmann::json> LoadContent(const char* name) {
  std::string error;
  auto json = fl::Resources::LoadJson(name, &error);
  if (!json) fl::Log::Error(error);
  return json;
}

// Malformed scene content stops the run with the message already logged.
void StopStartUp() {
  // Asks the engine to quit but does not leave the caller, so each use is paired with a return.
  // Without a current engine nothing happens here, and the scene simply stays unfinished.
  if (fl::Engine::HasCurrent()) fl::Engine::Current().QuitWithError();
}

}  // namespace

// The entry point for callers outside the unnamed namespace. On false, reader errors are still
// unlogged, so the caller has to look at both `panels` and `progression`.
bool BuildPanels(fl::Scene& scene, fl::SceneObject& canvas, const fl::ContentReader& panels,
                 const fl::ContentReader& progression, UIManager& hud, GameManager& game) {
  return PanelBuilder(scene, panels, progression, hud, game).BuildPanels(canvas);
}

void BuildGameScene(fl::Scene& scene) {
  // All three are loaded before any is tested, so one run logs every file that cannot be read.
  auto gameJson = LoadContent("GameScene");
  auto panelJson = LoadContent("Panels");
  auto progressionJson = LoadContent("Progression");
  if (!gameJson || !panelJson || !progressionJson) return StopStartUp();
  // The readers take the parsed files over: they are not copied.
  const fl::ContentReader game("GameScene.json", std::move(*gameJson));
  const fl::ContentReader panels("Panels.json", std::move(*panelJson));
  const fl::ContentReader progression("Progression.json", std::move(*progressionJson));

  fl::SceneObject& cameraObject = scene.CreateObject("Main Camera");
  const fl::ContentReader camera = game.Child("camera");
  cameraObject.GetTransform().SetLocalPosition(camera.Vec3("position", fl::Vec3(0.0f, 3.0f, -6.0f)));
  cameraObject.GetTransform().SetLocalEulerAngles(camera.Vec3("rotation"));
  auto& cam = cameraObject.AddComponent<fl::Camera>();
  cam.SetMain(true);
  cam.SetFieldOfView(camera.Float("fieldOfView", 60.0f));
  cam.SetBackgroundColor(camera.Color("background", cam.BackgroundColor()));
  // The view follows the window's shape, also when it is resized during a level.
  cameraObject.AddComponent<FOVScaler>().updateInEditor = true;
  cameraObject.AddComponent<DepthTextureMode>();

  fl::SceneObject& spawnerObject = scene.CreateObject("Level Spawner");
  auto& spawner = spawnerObject.AddComponent<LevelSpawnManager>();
  const fl::ContentReader levels = game.Child("levels");
  spawner.levelCount = levels.RequireInt("levelCount");
  spawner.tutorialLevels = levels.IntList("tutorialLevels");
  // Checked before anything uses the level count, so a missing "levelCount" stops here and not
  // later in the spawner. Camera fields of the wrong kind are reported here as well.
  if (!game.Ok()) {
    fl::Log::Error(game.Error());
    return StopStartUp();
  }
  // The spawner gets its way of creating levels as a function, set once its numbers are known to
  // have been read.
  spawner.instantiate = InstantiateLevelTemplate;

  fl::SceneObject& managerObject = scene.CreateObject("Game Manager");
  auto& gameManager = managerObject.AddComponent<GameManager>();
  auto& settings = managerObject.AddComponent<GlobalSettings>();
  settings.ReadCurves(progression.RequireChild("globalSettings"));
  // The HUD and the game manager must exist before the panels, because bars, boosts, roles and
  // upgrade buttons are registered in them while they are built.
  auto& hud = scene.CreateObject("HUD").AddComponent<UIManager>();
  if (!progression.Ok()) {
    fl::Log::Error(progression.Error());
    return StopStartUp();
  }

  const fl::Vec2 reference = panels.Vec2("referenceResolution", fl::Vec2(720.0f, 1280.0f));
  const float match = panels.Float("matchWidthOrHeight", 0.5f);
  fl::SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<fl::Canvas>();
  AddScaler(canvas, reference, match);
  canvas.AddComponent<PanelManager>();
  if (!game.Ok()) {
    fl::Log::Error(game.Error());
    return StopStartUp();
  }
  const bool built = BuildPanels(scene, canvas, panels, progression, hud, gameManager);
  if (!built) {
    // Errors found by name checks were logged on the spot. What is left may sit in either reader,
    // so both are asked.
    if (!panels.Ok()) fl::Log::Error(panels.Error());
    if (!progression.Ok()) fl::Log::Error(progression.Error());
    return StopStartUp();
  }
  // Uses the same reference size and match as the panels, so coin sizes are in the units of the
  // panel layout.
  BuildCoinLayer(scene, progression.RequireChild("coins"), reference, match);
  if (!progression.Ok()) {
    fl::Log::Error(progression.Error());
    return StopStartUp();
  }

  BuildWorld(scene);
  BuildCombat(scene);
  // Asked for after the world and combat are built, so that a shake added to the camera by then is
  // found. Without one there is nothing to scale and no scaler is added.
  if (auto* shake = cameraObject.GetComponent<CameraShake>())
    cameraObject.AddComponent<ScreenEffectsScaler>().shake = shake;

  // The fade has a canvas of its own because the sort order is set for a whole canvas. At 1000 it
  // lies above the coin layer at 500.
  fl::SceneObject& fadeCanvas = scene.CreateObject("Fade Canvas");
  fadeCanvas.AddComponent<fl::Canvas>().SetSortOrder(kFadeSortOrder);
  AddScaler(fadeCanvas, reference, match);
  fl::SceneObject& fade = scene.CreateObject("Fade", &fadeCanvas.GetTransform());
  auto& fadeRect = fade.AddComponent<fl::UiRect>();
  fadeRect.SetAnchors(fl::Vec2(0.0f), fl::Vec2(1.0f));
  fadeRect.SetOffsets(fl::Vec2(0.0f), fl::Vec2(0.0f));
  // Opaque black over the full canvas, so the scene starts out covered.
  fade.AddComponent<fl::Image>().SetColor(fl::Color(0.0f, 0.0f, 0.0f, 1.0f));
  fade.AddComponent<FadeScript>();
}
